// The preview worker only reads archives: what it imports must not bring in the writers, whose
// deflate and zip library would be fetched, one more script each, before the worker is ready.
import { readFileSync, statSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

const web = path.resolve(import.meta.dirname, "../../..");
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
