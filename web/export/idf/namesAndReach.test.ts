// The cleaned IDF read back by our importer (and idf2vrml) as the project says the board is:
// an own-height outline name never names another package, and a value no reader reads back is
// not written at all.
import JSZip from "jszip";
import { describe, expect, it } from "vitest";

import { buildIdfProjectFromTexts } from "@/import/idf/importFlow";
import { createDefaultPartThermal, createEmptyPcbProject } from "@/project/create";
import { normalizePcbProject } from "@/project/normalize";
import { boardOutlineExtent } from "@/project/outlineExtent";
import type { GeoPoint, PcbProject } from "@/project/types";

import { compareUtf8, hasTool, READERS_REQUIRED, readVrmlBodies, runIdf2vrml, withTempFolder } from "../testReaders";
import { exportIdfFromCanonicalProject } from "./cleanedIdf";

const square = (half: number): GeoPoint[][] => [[{ x: -half, y: -half }, { x: half, y: -half }, { x: half, y: half }, { x: -half, y: half }]];

/** Parts by id: package, part number, height, outline half size; instances: part, x, own height. */
function project(parts: Record<string, [string, string, number, number]>, instances: Record<string, [string, number, number?]>): PcbProject {
  const p = createEmptyPcbProject();
  p.metadata = { sourceFormat: "odb", sourceFileName: "names.tgz", units: "MM" };
  p.board.thicknessMm = 1.6;
  p.board.outlineLoops = [[{ id: 0, x: 0, y: 0 }, { id: 0, x: 100, y: 0 }, { id: 0, x: 100, y: 50 }, { id: 0, x: 0, y: 50 }]];
  for (const [id, [packageType, partNumber, heightMm, half]] of Object.entries(parts)) {
    p.parts[id] = { packageType, partNumber, heightMm, geometry: square(half), thermal: createDefaultPartThermal() };
  }
  for (const [refDes, [partId, x, heightMm]] of Object.entries(instances)) {
    p.instances[refDes] = { refDes, partId, x, y: 25, rotation: 0, side: "TOP", active: true, visible: true, ...(heightMm === undefined ? {} : { heightMm }) };
  }
  return normalizePcbProject(p);
}

async function files(p: PcbProject): Promise<Map<string, string>> {
  const idf = await exportIdfFromCanonicalProject({ project: p, sourceFileName: "names.tgz" });
  const zip = await JSZip.loadAsync(new Uint8Array(await idf.blob.arrayBuffer()));
  const out = new Map<string, string>();
  for (const name of Object.keys(zip.files)) out.set(name, await zip.file(name)!.async("string"));
  return out;
}

/** Each instance's height and outline width as our importer reads the pair back. */
function readBack(pair: Map<string, string>): Record<string, [number | undefined, number]> {
  const [emn, emp] = [...pair.values()];
  const again = buildIdfProjectFromTexts(emn, emp).project;
  return Object.fromEntries(
    Object.values(again.instances).map((i) => {
      const part = again.parts[i.partId];
      const extent = boardOutlineExtent(part.geometry ?? []);
      return [i.refDes, [part.heightMm, extent ? Number((extent.maxX - extent.minX).toFixed(6)) : NaN]];
    }),
  );
}

describe("own-height outline names", () => {
  // TP2 states its own 2.65 mm: its outline would be R0603_H2.65, which the library has already
  // as another package of the same part number (5 mm tall, 4 mm wide); then R0603_H2.65_2 too.
  it.each([
    [
      "a package of the name already there",
      { PAD: ["R0603", "TP", 0.6, 0.8], OTHER: ["R0603_H2.65", "TP", 5, 2] } as Record<string, [string, string, number, number]>,
      { TP1: ["PAD", 10], TP2: ["PAD", 20, 2.65], TP3: ["PAD", 30, 2.65], X1: ["OTHER", 40] } as Record<string, [string, number, number?]>,
      { TP1: [0.6, 1.6], TP2: [2.65, 1.6], TP3: [2.65, 1.6], X1: [5, 4] },
      "R0603_H2.65_2",
    ],
    [
      "the first suffix taken as well",
      { PAD: ["R0603", "TP", 0.6, 0.8], OTHER: ["R0603_H2.65", "TP", 5, 2], THIRD: ["R0603_H2.65_2", "TP", 7, 3] } as Record<string, [string, string, number, number]>,
      { TP1: ["PAD", 10], TP2: ["PAD", 20, 2.65], X1: ["OTHER", 40], X2: ["THIRD", 60] } as Record<string, [string, number, number?]>,
      { TP1: [0.6, 1.6], TP2: [2.65, 1.6], X1: [5, 4], X2: [7, 6] },
      "R0603_H2.65_3",
    ],
  ])("name no other package: %s", async (_name, parts, instances, expected, ownName) => {
    const pair = await files(project(parts, instances));
    const emn = [...pair.values()][0];
    expect(emn).toContain(`"${ownName}" "TP" "TP2"`);
    expect(readBack(pair)).toEqual(expected);
  });

  it.skipIf(!READERS_REQUIRED && !hasTool("idf2vrml", ["-h"]))("give idf2vrml each body its own height", async () => {
    const pair = await files(
      project({ PAD: ["R0603", "TP", 0.6, 0.8], OTHER: ["R0603_H2.65", "TP", 5, 2] }, { TP1: ["PAD", 10], TP2: ["PAD", 20, 2.65], X1: ["OTHER", 40] }),
    );
    const run = await withTempFolder("tobrisk-names-", (folder) => runIdf2vrml(folder, pair));
    expect(run.output).not.toMatch(/error|invalid|fail/i);
    const heights: Record<string, number> = { TP1: 0.6, TP2: 2.65, X1: 5 };
    const refs = Object.keys(heights).sort(compareUtf8);
    const bodies = readVrmlBodies(run.wrl);
    expect(bodies).toHaveLength(refs.length);
    refs.forEach((ref, k) => {
      const zs = bodies[k].map((p) => p.z);
      expect(Math.max(...zs) - Math.min(...zs), ref).toBeCloseTo(heights[ref], 5);
    });
  });
});

describe("values past what an IDF reader reads back", () => {
  it.each([
    ["an own height of 1e300", { U1: ["P", 10, 1e300] }, "the height of U1 (1e+300 mm)"],
    ["a position 2 km out", { U1: ["P", 2e6] }, "the position of U1"],
  ] as [string, Record<string, [string, number, number?]>, string][])("are not written: %s", async (_name, instances, named) => {
    const p = project({ P: ["QFN", "Q-1", 1, 2] }, { ...instances, U2: ["P", 30] });
    await expect(files(p)).rejects.toThrow(
      `The cleaned IDF cannot hold ${named}: IDF readers read back only finite values within 1 km (1,000,000 mm). Nothing was written.`,
    );
  });

  it("write a board within a kilometre that our importer reads back", async () => {
    const p = project({ P: ["QFN", "Q-1", 999_999, 2] }, { U1: ["P", 10] });
    expect(readBack(await files(p))).toEqual({ U1: [999_999, 4] });
  });
});
