import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import JSZip from "jszip";
import { describe, expect, it } from "vitest";

import { buildIdfProjectFromTexts } from "@/import/idf/importFlow";
import { normalizePcbProject } from "@/project/normalize";

import { expectGolden } from "../golden";
import { createDefaultPartThermal } from "@/project/create";

import { buildExportTestProject, HOSTILE_NAMES } from "../testProject";
import { hasTool, readVrmlBodies, runIdf2vrml, withTempFolder } from "../testReaders";
import { closeIdfLoops, exportIdfFromCanonicalProject, formatIdfSectionHeader, formatIdfTimestamp, selectIdfPartOutline, selectOuterLoop } from "./cleanedIdf";
import { fixturePath } from "../../testing/fixtures";

const here = import.meta.dirname;
const FIXTURES = fixturePath();
const CLOCK = new Date(2026, 2, 1, 9, 5, 7);

async function unzip(blob: Blob): Promise<{ names: string[]; texts: Map<string, string> }> {
  const zip = await JSZip.loadAsync(new Uint8Array(await blob.arrayBuffer()));
  const names = Object.keys(zip.files);
  const texts = new Map<string, string>();
  for (const name of names) texts.set(name, await zip.file(name)!.async("string"));
  return { names, texts };
}

describe("cleaned IDF export", () => {
  it("writes the pair byte for byte as the golden files, board file first", async () => {
    const result = await exportIdfFromCanonicalProject({ project: buildExportTestProject(), sourceFileName: "board.rev.emn", now: CLOCK });
    expect(result.filename).toBe("board.rev_cleaned_idf.zip");
    expect(result.exportedComponentCount).toBe(6);
    const { names, texts } = await unzip(result.blob);
    expect(names).toEqual(["board.rev_cleaned.emn", "board.rev_cleaned.emp"]);
    expectGolden(here, "board.rev_cleaned.emn", texts.get(names[0])!);
    expectGolden(here, "board.rev_cleaned.emp", texts.get(names[1])!);
  });

  it("names everything after the product without a source name", async () => {
    const result = await exportIdfFromCanonicalProject({ project: buildExportTestProject(), now: CLOCK });
    expect(result.filename).toBe("tobrisk_project_cleaned_idf.zip");
    const { names, texts } = await unzip(result.blob);
    expect(names).toEqual(["tobrisk_project_cleaned.emn", "tobrisk_project_cleaned.emp"]);
    const emn = texts.get(names[0])!;
    expect(emn.split("\n")[2]).toBe('"Tobrisk_Project" MM');
  });

  it("keeps each kept section line one line, whatever breaks the project file put in it", async () => {
    const project = buildExportTestProject();
    const injected = "0\t1 2 0\n.END_PLACE_KEEPOUT\n.PLACEMENT\rX";
    project.board.sections = [{ kind: "placeKeepout", owner: "MCAD", lines: [injected] }];
    const result = await exportIdfFromCanonicalProject({ project, sourceFileName: "k.emn", now: CLOCK });
    const emn = (await unzip(result.blob)).texts.get("k_cleaned.emn")!;
    const lines = emn.split("\n");
    const start = lines.indexOf(".PLACE_KEEPOUT MCAD");
    expect(lines.slice(start, start + 4)).toEqual([".PLACE_KEEPOUT MCAD", "BOTH 0.000000", "0\t1 2 0_.END_PLACE_KEEPOUT_.PLACEMENT_X", ".END_PLACE_KEEPOUT"]);
    expect(lines.filter((line) => line === ".PLACEMENT")).toHaveLength(1);
  });

  it.each([
    [
      "a clockwise keep-out with an arc, written again counter-clockwise",
      ["0 0 0 0", "0 0 2 0", "0 2 2 0", "0 2 0 -90", "0 0 0 0"],
      ["0 0.000000 0.000000 0.000000", "0 2.000000 0.000000 0.000000", "0 2.000000 2.000000 90.000000", "0 0.000000 2.000000 0.000000", "0 0.000000 0.000000 0.000000"],
    ],
    ["a counter-clockwise keep-out, kept as it was", ["0 1 1 0", "0 2 1 0", "0 2 2 0", "0 1 1 0"], ["0 1 1 0", "0 2 1 0", "0 2 2 0", "0 1 1 0"]],
    ["lines that are not all point records, kept as they were", ["0 0 0 0", "0 0 2 0", "0 2 2", "0 0 0 0"], ["0 0 0 0", "0 0 2 0", "0 2 2", "0 0 0 0"]],
  ])("writes %s", async (_name, lines, expected) => {
    const project = buildExportTestProject();
    project.board.sections = [{ kind: "routeKeepout", owner: "MCAD", layer: "TOP", lines }];
    const result = await exportIdfFromCanonicalProject({ project, sourceFileName: "k.emn", now: CLOCK });
    const emn = (await unzip(result.blob)).texts.get("k_cleaned.emn")!.split("\n");
    const start = emn.indexOf("TOP", emn.indexOf(".ROUTE_KEEPOUT MCAD"));
    expect(emn.slice(start + 1, emn.indexOf(".END_ROUTE_KEEPOUT"))).toEqual(expected);
  });

  it("writes a board of more drilled holes than one call takes arguments", async () => {
    const project = buildExportTestProject();
    const count = 200_000;
    project.board.drilledHoles = Array.from({ length: count }, (_, i) => ({ dia: 0.3, x: (i % 500) * 0.1, y: Math.floor(i / 500) * 0.05, plating: "PTH", assoc: "BOARD", type: "VIA", owner: "ECAD" }));
    const result = await exportIdfFromCanonicalProject({ project, sourceFileName: "vias.emn", now: CLOCK });
    const emn = (await unzip(result.blob)).texts.get("vias_cleaned.emn")!;
    const section = emn.slice(emn.indexOf(".DRILLED_HOLES\n"), emn.indexOf(".END_DRILLED_HOLES"));
    expect(section.split("\n").length - 2).toBe(count);
  });

  it("ends every loop but a circle on its first point", () => {
    const open = [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1, angle: 90 }];
    const circle = [{ x: 0, y: 0 }, { x: 1, y: 0, angle: 360 }];
    const closed = [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 0, y: 1 }, { x: 0, y: 0 }];
    expect(closeIdfLoops([open, circle, closed])).toEqual([[...open, { x: 0, y: 0, angle: 0 }], circle, closed]);
  });

  const square = (x: number, y: number, size: number) => [
    { x, y },
    { x: x + size, y },
    { x: x + size, y: y + size },
    { x, y: y + size },
  ];
  const circle = (x: number, y: number, r: number) => [{ x, y }, { x: x + r, y, angle: 360 }];
  it.each([
    ["the loop that encloses the others, listed after them", [square(1, 1, 1), square(0, 0, 5), circle(3, 3, 0.5)], 1],
    ["a circle around a square", [square(-1, -1, 2), circle(0, 0, 3)], 1],
    ["the largest of loops side by side", [square(0, 0, 2), square(3, 0, 1)], 0],
    ["the later of two loops of one size side by side", [square(0, 0, 2), square(3, 0, 2)], 1],
    ["a square larger than a circle beside it", [circle(10, 0, 1), square(0, 0, 2)], 1],
  ])("takes as a part's outer loop %s", (_name, loops, expected) => {
    expect(selectOuterLoop(loops)).toBe(loops[expected]);
  });

  it.each([
    ["the loop that encloses the others, listed after them", [square(1, 1, 1), square(0, 0, 5), circle(3, 3, 0.5)], 1],
    ["a circle around a square", [square(-1, -1, 2), circle(0, 0, 3)], 1],
  ])("writes one outline per part: %s", (_name, loops, expected) => {
    expect(selectIdfPartOutline(loops)).toBe(loops[expected]);
  });

  it.each([
    ["two squares side by side", [square(0, 0, 2), square(3, 0, 1)], [{ x: 0, y: 0 }, { x: 4, y: 0 }, { x: 4, y: 1 }, { x: 2, y: 2 }, { x: 0, y: 2 }]],
    ["two islands 8 µm apart", [square(0, 0, 2.54), square(2.548, 0, 2.54)], [{ x: 0, y: 0 }, { x: 5.088, y: 0 }, { x: 5.088, y: 2.54 }, { x: 0, y: 2.54 }]],
  ])("writes one loop around every island of a part: %s", (_name, loops, hull) => {
    const outline = selectIdfPartOutline(loops)!;
    expect(outline).toHaveLength(hull.length);
    outline.forEach((p, k) => {
      expect(p.x).toBeCloseTo(hull[k].x, 12);
      expect(p.y).toBeCloseTo(hull[k].y, 12);
    });
  });

  it("takes a circle and an arc's bulge into the hull by their extremes", () => {
    const bulged = [{ x: 0, y: 0 }, { x: 2, y: 0 }, { x: 2, y: 2, angle: 180 }, { x: 0, y: 2 }];
    const outline = selectIdfPartOutline([bulged, circle(-3, 1, 1)])!;
    const xs = outline.map((p) => p.x);
    const ys = outline.map((p) => p.y);
    expect([Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)].map((v) => Number(v.toFixed(9)))).toEqual([-4, 3, 0, 2]);
  });

  it.each([
    ["BOARD_OUTLINE", "mcad", ".BOARD_OUTLINE MCAD"],
    [".place_keepout", "Ecad", ".PLACE_KEEPOUT ECAD"],
    ["VIA_KEEPOUT", "someone", ".VIA_KEEPOUT UNOWNED"],
  ])("writes the header of %s owned by %s as %s", (name, owner, expected) => {
    expect(formatIdfSectionHeader(name, owner)).toBe(expected);
  });

  it("writes the time stamp with two digits per field", () => {
    expect(formatIdfTimestamp(CLOCK)).toBe("2026/03/01.09:05:07");
  });

  it.skipIf(!hasTool("idf2vrml", ["-h"]))("writes the IDF 3.0 sample so KiCad's idf2vrml reads it with every component", async () => {
    const emn = readFileSync(path.join(FIXTURES, "idf", "idf3-sample.emn"), "utf8");
    const emp = readFileSync(path.join(FIXTURES, "idf", "idf3-sample.emp"), "utf8");
    const project = normalizePcbProject(buildIdfProjectFromTexts(emn, emp).project);
    const result = await exportIdfFromCanonicalProject({ project, sourceFileName: "idf3-sample.emn" });
    expect(result.exportedComponentCount).toBe(11);
    const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-idf2vrml-"));
    try {
      const { names, texts } = await unzip(result.blob);
      for (const name of names) writeFileSync(path.join(folder, name), texts.get(name)!);
      const run = spawnSync("idf2vrml", ["-f", names[0]], { cwd: folder, encoding: "utf8" });
      expect(run.stderr + run.stdout).not.toMatch(/fail|error|invalid|violation/i);
      expect(run.status).toBe(0);
      const wrl = readFileSync(path.join(folder, names[0].replace(/\.emn$/, ".wrl")), "utf8");
      // The world's own transform, the board's, then one per placed component.
      expect(wrl.split("\n").filter((line) => line === "Transform {").length - 2).toBe(11);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

describe("names from input files", () => {
  it.skipIf(!hasTool("idf2vrml", ["-h"]))("stay in one quoted field each, so idf2vrml reads every component", async () => {
    const project = buildExportTestProject();
    project.parts = {};
    project.instances = {};
    HOSTILE_NAMES.forEach(([, name], k) => {
      project.parts[`P${k}`] = { partNumber: name, packageType: `PKG${k} ${name}`, heightMm: 1, geometry: [[{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }]], thermal: createDefaultPartThermal() };
      project.instances[name] = { refDes: name, partId: `P${k}`, x: 5 + k * 4, y: 10, rotation: 0, side: k % 2 ? "BOTTOM" : "TOP", active: true, visible: true };
    });
    const result = await exportIdfFromCanonicalProject({ project, sourceFileName: '../../evil"/na\nme.emn', now: CLOCK });
    const { texts } = await unzip(result.blob);
    const run = await withTempFolder("tobrisk-idf-names-", (folder) => runIdf2vrml(folder, texts, ["-m"]));
    expect(run.output).not.toMatch(/unterminated|error|invalid|fail/i);
    expect(run.status).toBe(0);
    expect(texts.get("____evil__na_me_cleaned.emn")!.split("\n")[2]).toBe('"../../evil_/na_me" MM');
    expect(readVrmlBodies(run.wrl)).toHaveLength(HOSTILE_NAMES.length);
    // idf2vrml names each library outline after its package and part number as it read them
    // (names beyond ASCII it prints as "(null)").
    const single = (text: string) => text.trim().replace(/["\u0000-\u001f]/g, "_");
    HOSTILE_NAMES.forEach(([label, name], k) => {
      if (/^[\u0000-\u007f]*$/.test(name)) expect(run.output, label).toContain(`'${single(`PKG${k} ${name}`)}_${single(name)}'`);
    });
  }, 120_000);
});
