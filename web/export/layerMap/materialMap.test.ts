import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { inflateSync } from "node:zlib";
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

import { encodeText, readArchive } from "@/import/archive";
import { writeArchive } from "@/import/archive/write";
import { parseOdbPreview } from "@/import/odb/browser/preview";
import { buildProjectFromOdbPreview } from "@/import/odb/flow/buildProject";
import { createEmptyPcbProject } from "@/project/create";
import type { PcbProject } from "@/project/types";

import { buildExportTestProject } from "../testProject";
import { exportMaterialMapFromCanonicalProject, formatMapNumber, layerImageEntryName } from "./materialMap";
import { readFeaturesText, readOdbLayerFeatures, selectFeatureStep } from "./odbFeatures";
import { readSurfaceContours } from "./contours";
import { crc32 } from "./png";
import { layerMapGrid } from "./raster";
import { fixturePath } from "../../testing/fixtures";

async function entriesOf(blob: Blob) {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  return readArchive({ name: "map.zip", arrayBuffer: async () => bytes.buffer });
}

function textOf(entries: Awaited<ReturnType<typeof entriesOf>>, name: string): string {
  return new TextDecoder().decode(entries.find((e) => e.path === name)!.data);
}

/** Chunk types of a PNG after checking the signature and every chunk's CRC independently of the writer. */
function pngChunks(png: Uint8Array): { types: string[]; width: number; height: number; pixels: Uint8Array } {
  expect([...png.subarray(0, 8)]).toEqual([137, 80, 78, 71, 13, 10, 26, 10]);
  const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
  const types: string[] = [];
  let idat = new Uint8Array(0);
  let at = 8;
  while (at < png.length) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...png.subarray(at + 4, at + 8));
    const crc = view.getUint32(at + 8 + length);
    expect(crc).toBe(crc32Reference(png.subarray(at + 4, at + 8 + length)));
    if (type === "IDAT") idat = png.slice(at + 8, at + 8 + length);
    types.push(type);
    at += 12 + length;
  }
  return { types, width: view.getUint32(16), height: view.getUint32(20), pixels: inflateSync(idat) };
}

/** Bit-by-bit CRC-32, so the check does not share the writer's table. */
function crc32Reference(bytes: Uint8Array): number {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

const FIXTURES = fixturePath();

/** The rows of layer_map.csv by layer name: material, type and coverage ratio. */
function tableRows(text: string): Map<string, { material: string; type: string; ratio: number; source: string }> {
  const rows = new Map<string, { material: string; type: string; ratio: number; source: string }>();
  for (const line of text.split("\n").slice(1)) {
    const cells = line.split(",");
    rows.set(cells[0], { material: cells[5], type: cells[6], ratio: Number(cells[8]), source: cells[9] });
  }
  return rows;
}

function boardOf(width: number, height: number): PcbProject {
  const project = createEmptyPcbProject();
  project.board.outlineLoops = [
    [
      { id: 0, x: 0, y: 0 },
      { id: 0, x: width, y: 0 },
      { id: 0, x: width, y: height },
      { id: 0, x: 0, y: height },
    ],
  ];
  return project;
}

describe("layer material map", () => {
  it.each([
    [100, 50, 320, 80],
    [50, 100, 80, 320],
    [10, 10, 160, 160],
    [0.5, 0.5, 160, 160],
  ])("lays a %s x %s mm board on %s columns by %s rows", (w, h, columns, rows) => {
    expect(layerMapGrid({ minX: 0, minY: 0, maxX: w, maxY: h })).toMatchObject({ columns, rows });
  });

  it("writes the default layers, the tables and valid PNG images", async () => {
    const project = boardOf(100, 50);
    project.board.drilledHoles = [{ dia: 10, x: 50, y: 25, plating: "NPTH", assoc: "BOARD", type: "MTG", owner: "MCAD" }];
    const result = await exportMaterialMapFromCanonicalProject({ project, sourceFileName: "board.emn" });
    expect(result.filename).toBe("board_layer_map.zip");
    const entries = await entriesOf(result.blob);
    expect(entries.map((e) => e.path)).toEqual(["top_layer.png", "inner1_layer.png", "bottom_layer.png", "layer_map.csv", "layer_map_pixels.csv"]);
    for (const entry of entries.filter((e) => e.path.endsWith(".png"))) {
      const png = pngChunks(entry.data);
      expect(png.types).toEqual(["IHDR", "IDAT", "IEND"]);
      expect([png.width, png.height]).toEqual([320, 80]);
      // The cell at the hole's centre (row 40, column 160) is empty: white and transparent.
      const stride = 320 * 4 + 1;
      const centre = 40 * stride + 1 + 160 * 4;
      expect([...png.pixels.subarray(centre, centre + 4)]).toEqual([255, 255, 255, 0]);
    }
    const table = textOf(entries, "layer_map.csv").split("\n");
    expect(table[0]).toBe("layer,x_min,x_max,y_min,y_max,material,type,side,coverage_ratio,source");
    expect(table[1]).toMatch(/^TOP,0,100,0,50,copper,signal,TOP,0\.\d{4},board_approximation$/);
    expect(table[2]).toMatch(/^INNER1,0,100,0,50,FR-4,dielectric,INNER,/);
    const pixels = textOf(entries, "layer_map_pixels.csv").split("\n");
    expect(pixels[0]).toBe("layer,x_index,y_index,x_mm,y_mm,value");
    expect(pixels[1]).toMatch(/^TOP,\d+,\d+,[\d.]+,[\d.]+,1$/);
    expect(textOf(entries, "layer_map_pixels.csv").endsWith("\n")).toBe(false);
  });

  it.skipIf(spawnSync("identify", ["-version"], { stdio: "ignore" }).error !== undefined)("writes images ImageMagick reads", async () => {
    const entries = await entriesOf((await exportMaterialMapFromCanonicalProject({ project: buildExportTestProject() })).blob);
    const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-png-"));
    try {
      const file = path.join(folder, "top.png");
      writeFileSync(file, entries[0].data);
      const run = spawnSync("identify", ["-regard-warnings", file], { encoding: "utf8" });
      expect(run.status, run.stderr).toBe(0);
      expect(run.stdout).toContain("PNG 400x80");
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });

  it("draws layers from the archive's features, scaling only coordinates of an inch file", async () => {
    const project = boardOf(50, 50);
    project.board.stackup = {
      source: "matrix",
      warnings: [],
      layers: [
        { id: "a", name: "Top Copper", order: 0, type: "signal", side: "TOP" },
        { id: "b", name: "../Inner, 2", order: 1, type: "dielectric", material: "FR-4" },
      ],
    };
    const features = "UNITS=INCH\n#\nP 1 1 0 P 0 0\nL 0.1 1.5 1.9 1.5 r10 P 0\n";
    const archive = await writeArchive(
      [
        { path: "job/steps/panel/layers/top_copper/features", data: encodeText("P 0 0 0 P 0 0\n") },
        { path: "job/steps/pcb/layers/top_copper/features", data: encodeText(features) },
        { path: "job/steps/pcb/layers/inner_2/features", data: encodeText("") },
      ],
      "job.zip",
    );
    const odbFile = { name: "job.zip", arrayBuffer: async () => archive.slice().buffer };
    const entries = await entriesOf((await exportMaterialMapFromCanonicalProject({ project, odbFile })).blob);
    expect(entries.map((e) => e.path)).toEqual(["top_copper_layer.png", "__inner,_2_layer.png", "layer_map.csv", "layer_map_pixels.csv", "top_layer.png"]);
    const table = textOf(entries, "layer_map.csv").split("\n");
    expect(table[1]).toMatch(/^Top Copper,0,50,0,50,Copper,signal,TOP,0\.\d{4},odb_geometry$/);
    expect(table[2]).toMatch(/^"\.\.\/Inner, 2",0,50,0,50,FR-4,dielectric,UNKNOWN,[\d.]+,board_approximation$/);
    const cells = textOf(entries, "layer_map_pixels.csv")
      .split("\n")
      .filter((l) => l.startsWith("Top Copper,"))
      .map((l) => l.split(",").slice(3, 5).map(Number));
    // The pad at (25.4, 25.4) mm keeps its 0.3 mm radius: only the cells next to it are set.
    expect(cells.some(([x, y]) => Math.hypot(x - 25.4, y - 25.4) <= 0.3)).toBe(true);
    expect(cells.every(([x, y]) => Math.hypot(x - 25.4, y - 25.4) <= 0.3 || Math.abs(y - 38.1) <= 0.075)).toBe(true);
    expect(entries[4].data).toEqual(entries[0].data);
  });

  it.each([
    ["a positive layer covers what it draws", "POSITIVE", "P 5 5 0 P 0 0\n", (x: number, y: number) => Math.hypot(x - 5, y - 5) <= 0.3],
    ["a negative layer covers all but its clearances", "NEGATIVE", "P 5 5 0 P 0 0\n", (x: number, y: number) => Math.hypot(x - 5, y - 5) > 0.3],
    ["a negative layer with nothing drawn is solid", "negative", "", () => true],
  ])("%s", async (_name, polarity, features, covered) => {
    const project = boardOf(10, 10);
    project.board.stackup = { source: "matrix", warnings: [], layers: [{ id: "g", name: "GND", order: 0, type: "plane" }] };
    const matrix = `LAYER {\n ROW=1\n CONTEXT=BOARD\n TYPE=POWER_GROUND\n NAME=GND\n POLARITY=${polarity}\n}\n`;
    const archive = await writeArchive(
      [
        { path: "job/matrix/matrix", data: encodeText(matrix) },
        { path: "job/steps/pcb/layers/gnd/features", data: encodeText(features) },
      ],
      "job.tgz",
    );
    const odbFile = { name: "job.tgz", arrayBuffer: async () => archive.slice().buffer };
    const entries = await entriesOf((await exportMaterialMapFromCanonicalProject({ project, odbFile })).blob);
    const grid = layerMapGrid({ minX: 0, minY: 0, maxX: 10, maxY: 10 });
    const set = new Set(textOf(entries, "layer_map_pixels.csv").split("\n").slice(1).map((l) => l.split(",").slice(1, 3).join(",")));
    let expected = 0;
    for (let r = 0; r < grid.rows; r++) {
      for (let c = 0; c < grid.columns; c++) {
        const want = covered(((c + 0.5) / grid.columns) * 10, ((r + 0.5) / grid.rows) * 10);
        expect(set.has(`${c},${r}`), `cell ${c},${r}`).toBe(want);
        if (want) expected++;
      }
    }
    expect(tableRows(textOf(entries, "layer_map.csv")).get("GND")).toMatchObject({ ratio: Number((expected / (grid.rows * grid.columns)).toFixed(4)), source: "odb_geometry" });
  });

  it("reads the fixture's negative planes as planes and takes each layer's material from the stack-up", async () => {
    const name = "altium-praxis.tgz";
    const file = new File([readFileSync(path.join(FIXTURES, "odb", name))], name);
    const project = buildProjectFromOdbPreview(await parseOdbPreview(file, { rotationMode: "raw" }));
    const entries = await entriesOf((await exportMaterialMapFromCanonicalProject({ project, odbFile: file })).blob);
    const rows = tableRows(textOf(entries, "layer_map.csv"));
    for (const plane of ["INT1__GND_", "INT2__PWR_"]) expect(rows.get(plane)!.ratio).toBeGreaterThan(0.9);
    expect(rows.get("TOP_LAYER")!.ratio).toBeLessThan(0.6);
    expect([...rows].map(([layer, r]) => `${layer}: ${r.material}`)).toEqual([
      "TOP_PASTE: Solder Mask",
      "TOP_SOLDER: Solder Mask",
      "TOP_LAYER: Copper",
      "INT1__GND_: Copper",
      "INT2__PWR_: Copper",
      "BOTTOM_LAYER: Copper",
      "BOTTOM_SOLDER: Solder Mask",
      "BOTTOM_PASTE: Solder Mask",
    ]);
  });

  it("merges the features of a layer with more pads than a call takes arguments", async () => {
    const pads = "P 1 1 0 P 0 0\n".repeat(200_000);
    const archive = await writeArchive(
      [
        { path: "job/steps/pcb/layers/top/features", data: encodeText(pads) },
        { path: "job/steps/pcb/layers/top/features", data: encodeText(pads) },
      ],
      "job.tgz",
    );
    const features = await readOdbLayerFeatures({ name: "job.tgz", arrayBuffer: async () => archive.slice().buffer }, readSurfaceContours);
    expect(features.get("top")!.pads).toHaveLength(400_000);
  });

  it.each([
    [["panel", "pcb"], "pcb"],
    [["array_1", "main", "board-master"], "board-master"],
    [["b", "a"], "a"],
    [["mainboard", "main"], "main"],
  ])("picks the board step of %j: %s", (steps, expected) => {
    expect(selectFeatureStep(steps)).toBe(expected);
  });

  it("reads surface contours as polygons", () => {
    const text = "S P 0\nOB 0 0 I\nOS 2 0\nOS 2 2\nOC 0 2 1 2 Y\nOE\nSE\n";
    expect(readFeaturesText(text, readSurfaceContours).polygons).toEqual([[{ x: 0, y: 0 }, { x: 2, y: 0 }, { x: 2, y: 2 }, { x: 0, y: 2 }]]);
  });

  it.each([
    [12.5, "12.5"],
    [12, "12"],
    [0.0004, "0"],
    [-0.0001, "0"],
    [100.125, "100.125"],
  ])("writes %s as %s", (value, expected) => {
    expect(formatMapNumber(value)).toBe(expected);
  });

  it("names layer images safely", () => {
    expect(layerImageEntryName("Inner Layer 2")).toBe("inner_layer_2_layer.png");
    expect(layerImageEntryName("../../etc/x")).toBe("____etc_x_layer.png");
  });

  it("checks the CRC of the PNG standard", () => {
    expect(crc32(encodeText("IEND"))).toBe(0xae426082);
  });
});
