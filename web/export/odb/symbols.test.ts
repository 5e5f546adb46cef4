import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

import { fixturePath } from "@/testing/fixtures";

import { encodeText, readArchive, type ArchiveEntry } from "@/import/archive";
import { writeArchive } from "@/import/archive/write";
import { decodeLatin1 } from "@/import/archive/text";

import { exportOdbFromArchive } from "./odbExport";
import type { OdbExportMode } from "./thermalLayers";

const FIXTURES = fixturePath();

const layer = (row: number, type: string, name: string) => `LAYER {\n ROW=${row}\n CONTEXT=BOARD\n TYPE=${type}\n NAME=${name}\n}\n`;

// A copper layer drawing a user symbol (itself drawn from another user symbol) and text, a
// silk layer drawing a symbol of its own, and a symbol nobody names.
const JOB: Record<string, string> = {
  "job/matrix/matrix": layer(1, "SIGNAL", "top") + layer(2, "SILK_SCREEN", "silk_top"),
  "job/steps/pcb/profile": "UNITS=MM\nS P 0\nOB 0 0 I\nOS 10 0\nOS 10 10\nOS 0 10\nOE\nSE\n",
  "job/steps/pcb/layers/top/features": "UNITS=MM\n$0 r100\n$1 Thermal_Pad\n#\nP 1 1 0 P 0 0\nP 2 2 1 P 0 0\nT 3 3 standard P 0 N 1 1 0.1 'REV A' 0\n",
  "job/steps/pcb/layers/silk_top/features": "UNITS=MM\n$0 logo\nP 5 5 0 P 0 0\n",
  "job/symbols/thermal_pad/features": "UNITS=MM\n$0 spoke\nP 0 0 0 P 0 0\n",
  "job/symbols/spoke/features": "UNITS=MM\n$0 r50\nL 0 0 1 0 0 P 0\n",
  "job/symbols/logo/features": "UNITS=MM\nP 0 0 0 P 0 0\n",
  "job/symbols/unused/features": "UNITS=MM\n",
  "job/fonts/standard": "XSIZE 0.3\n",
};

async function archiveOf(files: Record<string, string> | ArchiveEntry[], name: string) {
  const entries = Array.isArray(files) ? files : Object.entries(files).map(([p, text]) => ({ path: p, data: encodeText(text) }));
  const bytes = await writeArchive(entries, name);
  return { name, arrayBuffer: async () => bytes.slice().buffer };
}

async function repack(file: { name: string; arrayBuffer: () => Promise<ArrayBuffer> }, exportMode: OdbExportMode) {
  const result = await exportOdbFromArchive(file, { exportMode, lookUpParts: async () => [] });
  const bytes = new Uint8Array(await result.blob.arrayBuffer());
  return readArchive({ name: file.name, arrayBuffer: async () => bytes.buffer });
}

/**
 * What the export lacks: each symbol of the source job that an exported features file names
 * in its table but whose folder the export does not hold, and fonts/ when an exported feature
 * draws text or a barcode.
 */
async function missingFrom(source: readonly ArchiveEntry[], exported: readonly ArchiveEntry[]): Promise<string[]> {
  const folderOf = (p: string) => /(?:^|\/)symbols\/([^/]+)\//i.exec(p)?.[1].toLowerCase();
  const sourceSymbols = new Set(source.map((e) => folderOf(e.path)).filter((n) => n !== undefined));
  const exportedSymbols = new Set(exported.map((e) => folderOf(e.path)).filter((n) => n !== undefined));
  const hasFonts = (entries: readonly ArchiveEntry[]) => entries.some((e) => /(?:^|\/)fonts\//i.test(e.path));
  const missing = new Set<string>();
  for (const entry of exported) {
    if (!/(?:\/features|\/profile)$/.test(entry.path)) continue;
    for (const line of decodeLatin1(entry.data).split("\n")) {
      const table = /^\$\d+\s+(\S+)/.exec(line.trim());
      if (table && sourceSymbols.has(table[1].toLowerCase()) && !exportedSymbols.has(table[1].toLowerCase())) missing.add(`symbol ${table[1]}`);
      if (/^[TB]\s/.test(line.trim()) && hasFonts(source) && !hasFonts(exported)) missing.add("fonts/");
    }
  }
  return [...missing];
}

const paths = (entries: readonly ArchiveEntry[]) => entries.map((e) => e.path);

describe("symbols and fonts of the re-packed ODB++ job", () => {
  it.each<[OdbExportMode, string[], string[]]>([
    [
      "thermal-layers",
      ["job/symbols/thermal_pad/features", "job/symbols/spoke/features", "job/fonts/standard"],
      ["job/symbols/logo/features", "job/symbols/unused/features", "job/steps/pcb/layers/silk_top/features"],
    ],
    [
      "thermal-minimal",
      ["job/symbols/thermal_pad/features", "job/symbols/spoke/features", "job/symbols/logo/features", "job/fonts/standard"],
      ["job/symbols/unused/features"],
    ],
    ["full", Object.keys(JOB), []],
  ])("in %s mode keeps every symbol a kept layer draws, through other symbols too, and the fonts its text needs", async (mode, kept, left) => {
    const file = await archiveOf(JOB, "job.tgz");
    const exported = await repack(file, mode);
    expect(paths(exported)).toEqual(expect.arrayContaining(kept));
    for (const p of left) expect(paths(exported)).not.toContain(p);
    expect(await missingFrom(await readArchive(file), exported)).toEqual([]);
  });

  it("leaves fonts/ out when no kept layer holds text", async () => {
    const files = { ...JOB, "job/steps/pcb/layers/top/features": "UNITS=MM\n$0 r100\nP 1 1 0 P 0 0\n" };
    const exported = await repack(await archiveOf(files, "job.zip"), "thermal-layers");
    expect(paths(exported).filter((p) => /symbols|fonts/.test(p))).toEqual([]);
  });

  it("reads the symbol table of a features file packed by the compress tool (.Z)", async () => {
    const packed = new Uint8Array(readFileSync(path.join(import.meta.dirname, "../../import/odb/__fixtures__/compressed-members.tgz")));
    const entries = await readArchive({ name: "packed.tgz", arrayBuffer: async () => packed.buffer });
    // Its top layer's features.Z names r100; here the job defines r100 itself.
    entries.push({ path: "odb/symbols/r100/features", data: encodeText("UNITS=MM\nP 0 0 0 P 0 0\n") });
    const exported = await repack(await archiveOf(entries, "packed.tgz"), "thermal-layers");
    expect(paths(exported)).toEqual(expect.arrayContaining(["odb/steps/pcb/layers/top/features.Z", "odb/symbols/r100/features"]));
  });

  it.each(["altium-praxis.tgz", "altium-praxis.zip"])("holds every symbol and font that the kept layers of %s use", async (name) => {
    const file = { name, arrayBuffer: async () => new Uint8Array(readFileSync(path.join(FIXTURES, "odb", name))).buffer };
    const source = await readArchive(file);
    for (const mode of ["thermal-layers", "thermal-minimal"] as const) {
      const exported = await repack(file, mode);
      expect(await missingFrom(source, exported), mode).toEqual([]);
      expect(exported.length).toBeGreaterThan(10);
    }
  }, 60_000);
});
