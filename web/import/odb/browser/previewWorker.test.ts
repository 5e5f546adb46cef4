// The preview worker only reads archives: what it imports must not bring in the writers, whose
// deflate and zip library would be fetched, one more script each, before the worker is ready.
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createContext, runInContext } from "node:vm";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../../testing/fixtures";

const web = path.resolve(import.meta.dirname, "../../..");
const fixtures = fixturePath();
/** Imports that load code: `import type` and `export type` bring in nothing. */
const IMPORT = /^\s*(?:import|export)\s+(?!type\b)(?:[^'"]*?\sfrom\s+)?["']([^"']+)["']/gm;

function resolveModule(from: string, specifier: string): string | null {
  const base = specifier.startsWith("@/") ? path.join(web, specifier.slice(2)) : specifier.startsWith(".") ? path.resolve(path.dirname(from), specifier) : null;
  if (base === null) return null;
  const isFile = (p: string) => statSync(p, { throwIfNoEntry: false })?.isFile() ?? false;
  const found = [`${base}.ts`, `${base}.tsx`, base, path.join(base, "index.ts")].find(isFile);
  if (found === undefined) throw new Error(`${path.relative(web, from)}: cannot resolve ${specifier}`);
  return found;
}

/** The worker's static module graph: its own files and the packages they import. */
function moduleGraph(entry: string): { files: Set<string>; packages: Set<string> } {
  const files = new Set<string>();
  const packages = new Set<string>();
  const visit = (file: string) => {
    if (files.has(file)) return;
    files.add(file);
    for (const [, specifier] of readFileSync(file, "utf8").matchAll(IMPORT)) {
      const resolved = resolveModule(file, specifier);
      if (resolved === null) packages.add(specifier);
      else visit(resolved);
    }
  };
  visit(entry);
  return { files, packages };
}

describe("the preview worker's imports", () => {
  it("read archives without the writers, pako's deflate or JSZip", () => {
    const { files, packages } = moduleGraph(path.join(web, "import/odb/browser/previewWorker.ts"));
    const relative = [...files].map((f) => path.relative(web, f));
    expect(relative).toContain("import/archive/gzip.ts");
    expect(relative).not.toContain("import/archive/write.ts");
    expect([...packages].filter((p) => p === "pako" || p === "jszip")).toEqual([]);
  });
});

describe("the bundled preview worker", () => {
  it("is one classic script that previews an archive with nothing more to load", async () => {
    // @ts-expect-error: a plain build script, without types
    const { WORKERS, buildWorker } = await import("../../../scripts/build-workers.mjs");
    const dir = mkdtempSync(path.join(tmpdir(), "tobrisk-worker-"));
    try {
      const script = readFileSync(await buildWorker(WORKERS[0], dir), "utf8");
      expect(readdirSync(dir)).toEqual(["odb-preview-worker.js"]);
      expect(script).not.toMatch(/\bimportScripts\s*\(|\bimport\s*\(/);

      // The script runs in a scope with a worker's globals only: no document, no module loader.
      const posted: { type: string; data?: { components: unknown[] }; packedComponents?: { count: number } }[] = [];
      let onMessage: ((e: { data: unknown }) => void) | undefined;
      const scope: Record<string, unknown> = {
        addEventListener: (type: string, listener: (e: { data: unknown }) => void) => {
          if (type === "message") onMessage = listener;
        },
        postMessage: (message: (typeof posted)[number]) => posted.push(message),
      };
      for (const name of ["performance", "TextDecoder", "TextEncoder", "setTimeout", "clearTimeout", "queueMicrotask", "console"]) {
        scope[name] = (globalThis as Record<string, unknown>)[name];
      }
      scope.self = scope;
      const context = createContext(scope);
      runInContext(script, context);
      expect(posted.map((m) => m.type)).toEqual(["ODB_PREVIEW_READY"]);

      const bytes = readFileSync(path.join(fixtures, "odb", "altium-praxis.tgz"));
      // Handed over as the page does: an ArrayBuffer of the worker's own realm.
      const handed = runInContext(`new Uint8Array(${bytes.length})`, context) as Uint8Array;
      handed.set(bytes);
      onMessage!({ data: { type: "PARSE_ODB_PREVIEW", file: { name: "altium-praxis.tgz", bytes: handed.buffer } } });
      await expect.poll(() => posted.at(-1)?.type, { timeout: 15_000 }).toMatch(/DONE|ERROR/);
      const done = posted.at(-1)!;
      expect(done.type).toBe("ODB_PREVIEW_DONE");
      expect(done.packedComponents?.count ?? done.data?.components.length).toBe(303);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
