import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { inflateSync } from "node:zlib";
import { gzip } from "pako";
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

import { encodeText, readArchive } from "@/import/archive";
import { buildUstarArchive, writeArchive } from "@/import/archive/write";
import { selectMainStep } from "@/import/odb";
import { parseOdbPreview } from "@/import/odb/browser/preview";
import { buildProjectFromOdbPreview } from "@/import/odb/flow/buildProject";
import { createEmptyPcbProject } from "@/project/create";
import type { StackupLayerType } from "@/project/stackup";
import type { PcbProject } from "@/project/types";

import { buildExportTestProject } from "../testProject";
import { exportMaterialMapFromCanonicalProject, formatMapNumber, layerImageEntryName, layerImageEntryNames } from "./materialMap";
import { readFeaturesText, readLayerFeatures, readOdbLayerSet } from "./odbFeatures";
import { crc32 } from "./png";
import { layerMapGrid } from "./raster";
import type { Region } from "./shapes";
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

  it("draws layers from the archive's features, with symbol sizes in mils in an inch file", async () => {
    const project = boardOf(50, 50);
    project.board.stackup = {
      source: "matrix",
      warnings: [],
      layers: [
        { id: "a", name: "Top Copper", order: 0, type: "signal", side: "TOP" },
        { id: "b", name: "../Inner, 2", order: 1, type: "dielectric", material: "FR-4" },
      ],
    };
    const features = "UNITS=INCH\n$0 r600\n$1 r10\n#\nP 1 1 0 P 0 0\nL 0.1 1.5 1.9 1.5 1 P 0\n";
    const archive = await writeArchive(
      [
        { path: "job/steps/panel/layers/top_copper/features", data: encodeText("P 0 0 0 P 0 0\n") },
        { path: "job/steps/pcb/layers/top_copper/features", data: encodeText(features) },
        { path: "job/steps/pcb/layers/inner_2/features", data: encodeText("") },
      ],
      "job.zip",
    );
    const odbFile = { name: "job.zip", arrayBuffer: async () => archive.slice().buffer };
    const result = await exportMaterialMapFromCanonicalProject({ project, odbFile });
    const entries = await entriesOf(result.blob);
    expect(entries.map((e) => e.path)).toEqual(["top_copper_layer.png", "__inner,_2_layer.png", "layer_map.csv", "layer_map_pixels.csv", "top_layer.png"]);
    const table = textOf(entries, "layer_map.csv").split("\n");
    expect(table[1]).toMatch(/^Top Copper,0,50,0,50,Copper,signal,TOP,0\.\d{4},odb_geometry$/);
    // A dielectric covers the whole board.
    expect(table[2]).toMatch(/^"\.\.\/Inner, 2",0,50,0,50,FR-4,dielectric,UNKNOWN,1\.0000,board_approximation$/);
    const cells = textOf(entries, "layer_map_pixels.csv")
      .split("\n")
      .filter((l) => l.startsWith("Top Copper,"))
      .map((l) => l.split(",").slice(3, 5).map(Number));
    // The pad at (25.4, 25.4) mm is 600 mils across (7.62 mm in radius), the line 10 mils (0.254 mm) wide.
    const inPad = (x: number, y: number) => Math.hypot(x - 25.4, y - 25.4) <= 7.62;
    expect(cells.filter(([x, y]) => inPad(x, y)).length).toBeGreaterThan(1000);
    expect(cells.every(([x, y]) => inPad(x, y) || (Math.abs(y - 38.1) <= 0.127 && x >= 2.54 - 0.127 && x <= 48.26 + 0.127))).toBe(true);
    const ratio = Number(table[1].split(",")[8]);
    expect(ratio).toBeCloseTo((Math.PI * 7.62 ** 2 + 45.72 * 0.254 + Math.PI * 0.127 ** 2) / 2500, 3);
    expect(result.approximatedLayers).toEqual([{ name: "../Inner, 2", reason: "a dielectric covers the whole board" }]);
    expect(entries[4].data).toEqual(entries[0].data);
  });

  it.each([
    ["a positive layer covers what it draws", "POSITIVE", "UNITS=MM\n$0 r600\nP 5 5 0 P 0 0\n", (x: number, y: number) => Math.hypot(x - 5, y - 5) <= 0.3, (Math.PI * 0.09) / 100],
    ["a negative layer covers all but its clearances", "NEGATIVE", "UNITS=MM\n$0 r600\nP 5 5 0 P 0 0\n", (x: number, y: number) => Math.hypot(x - 5, y - 5) > 0.3, 1 - (Math.PI * 0.09) / 100],
    ["a negative layer with nothing drawn is solid", "negative", "", () => true, 1],
  ])("%s", async (_name, polarity, features, covered, ratio) => {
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
    for (let r = 0; r < grid.rows; r++) {
      for (let c = 0; c < grid.columns; c++) {
        const want = covered(((c + 0.5) / grid.columns) * 10, ((r + 0.5) / grid.rows) * 10);
        expect(set.has(`${c},${r}`), `cell ${c},${r}`).toBe(want);
      }
    }
    // The ratio is the material's area over the board's, not a count of image cells.
    const row = tableRows(textOf(entries, "layer_map.csv")).get("GND")!;
    expect(row.source).toBe("odb_geometry");
    expect(row.ratio).toBeCloseTo(ratio, 4);
  });

  it("reads the fixture's negative planes as planes and takes each layer's material from the stack-up", async () => {
    const name = "altium-praxis.tgz";
    const file = new File([readFileSync(path.join(FIXTURES, "odb", name))], name);
    const project = buildProjectFromOdbPreview(await parseOdbPreview(file, { rotationMode: "raw" }));
    const entries = await entriesOf((await exportMaterialMapFromCanonicalProject({ project, odbFile: file })).blob);
    const rows = tableRows(textOf(entries, "layer_map.csv"));
    // Planes hold copper all but their clearances and holes (the figures are checked exactly elsewhere).
    for (const plane of ["INT1__GND_", "INT2__PWR_"]) expect(rows.get(plane)!.ratio).toBeGreaterThan(0.8);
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
    const pads = "$0 r100\n" + "P 1 1 0 P 0 0\n".repeat(200_000);
    // One layer's features twice: the program's writer never writes that, so the tar is made bare.
    const archive = gzip(
      buildUstarArchive([
        { path: "job/steps/pcb/layers/top/features", data: encodeText(pads) },
        { path: "job/steps/pcb/layers/top/features", data: encodeText(pads) },
      ]),
    );
    const set = await readOdbLayerSet({ name: "job.tgz", arrayBuffer: async () => archive.slice().buffer });
    expect(readLayerFeatures(set, "top", 0.01).features).toHaveLength(400_000);
  });

  it.each([
    [["panel", "pcb"], "pcb"],
    [["array_1", "main", "board-master"], "board-master"],
    [["b", "a"], "a"],
    [["mainboard", "main"], "main"],
    [["PCB_B", "pcb_a"], "pcb_a"],
  ])("picks the board step of %j: %s", (steps, expected) => {
    expect(selectMainStep(steps)).toBe(expected);
  });

  it("reads surface contours as regions, following their arcs", () => {
    const text = "S P 0\nOB 0 0 I\nOS 2 0\nOS 2 2\nOC 0 2 1 2 Y\nOE\nSE\n";
    const [surface] = readFeaturesText(text, { tolerance: 0.001, jobUnit: "MM" }).features;
    const points = (surface.shape as Region).contours[0].points;
    expect(points.slice(0, 3)).toEqual([{ x: 0, y: 0 }, { x: 2, y: 0 }, { x: 2, y: 2 }]);
    // The clockwise half circle from (2, 2) to (0, 2) about (1, 2) passes below its centre.
    expect(Math.min(...points.slice(3).map((p) => p.y))).toBeCloseTo(1, 2);
    expect(Math.max(...points.slice(3).map((p) => p.y))).toBeCloseTo(2, 6);
    expect(points.at(-1)).toEqual({ x: 0, y: 2 });
  });

  it.each([
    ['=HYPERLINK("http://x")', `"'=HYPERLINK(""http://x"")"`],
    ["+1", "'+1"],
    ["-2", "'-2"],
    ["@SUM(A1)", "'@SUM(A1)"],
    ["\tTab", "'\tTab"],
    ["\rCR", `"'\rCR"`],
    ["Top=1", "Top=1"],
  ])("writes the layer name %j as text a spreadsheet does not evaluate: %s", async (name, cell) => {
    const project = boardOf(10, 10);
    project.board.stackup = { source: "user", warnings: [], layers: [{ id: "a", name, order: 0, type: "signal", material: "=1+1" }] };
    const entries = await entriesOf((await exportMaterialMapFromCanonicalProject({ project })).blob);
    const row = textOf(entries, "layer_map.csv").slice("layer,x_min,x_max,y_min,y_max,material,type,side,coverage_ratio,source\n".length);
    expect(row.startsWith(`${cell},0,10,0,10,'=1+1,signal,UNKNOWN,`)).toBe(true);
    expect(textOf(entries, "layer_map_pixels.csv").split("\n")[1].startsWith(`${cell},`)).toBe(true);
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

  it.each([
    [["TOP", "Top", "top"], ["top_layer.png", "top_2_layer.png", "top_3_layer.png"]],
    // A name another layer has of its own is passed over.
    [["Bottom", "BOTTOM", "bottom_2"], ["bottom_layer.png", "bottom_3_layer.png", "bottom_2_layer.png"]],
    [["a/b", "a_b", "A B"], ["a_b_layer.png", "a_b_2_layer.png", "a_b_3_layer.png"]],
    [["L1", "L2"], ["l1_layer.png", "l2_layer.png"]],
  ])("names the images of the layers %j apart: %j", (names, entries) => {
    expect(layerImageEntryNames(names)).toEqual(entries);
  });

  it.each([
    // The first layer's copy would replace TOP's own image, and two layers would write bottom_layer.png.
    [["SM_TOP", "TOP", "core", "Bottom", "BOTTOM"], ["sm_top_layer.png", "top_layer.png", "core_layer.png", "bottom_layer.png", "bottom_2_layer.png", "layer_map.csv", "layer_map_pixels.csv"]],
    [["SM_TOP", "core"], ["sm_top_layer.png", "core_layer.png", "layer_map.csv", "layer_map_pixels.csv", "top_layer.png"]],
  ])("writes every image of the stack-up %j under a name of its own", async (names, paths) => {
    const project = boardOf(20, 10);
    const type = (name: string): StackupLayerType => (name === "SM_TOP" ? "soldermask" : name === "core" ? "dielectric" : "signal");
    project.board.stackup = { source: "user", warnings: [], layers: names.map((name, order) => ({ id: name, name, order, type: type(name) })) };
    const entries = await entriesOf((await exportMaterialMapFromCanonicalProject({ project })).blob);
    expect(entries.map((e) => e.path)).toEqual(paths);
    // Each image in the colour of its own layer; the copy in the first layer's.
    const colour = (path: string) => {
      const { pixels, width } = pngChunks(entries.find((e) => e.path === path)!.data);
      // Rows of a filter byte and then four bytes a cell.
      const stride = width * 4 + 1;
      for (let row = 0; row < pixels.length; row += stride) {
        for (let p = row + 1; p < row + stride; p += 4) if (pixels[p + 3] === 255) return [...pixels.subarray(p, p + 3)];
      }
      return null;
    };
    expect(colour("sm_top_layer.png")).toEqual([0x5d, 0x68, 0x77]);
    expect(colour("top_layer.png")).toEqual(names.includes("TOP") ? [0xd3, 0x8b, 0x2f] : [0x5d, 0x68, 0x77]);
    const rows = tableRows(textOf(entries, "layer_map.csv"));
    expect([...rows.keys()]).toEqual(names);
  });

  it("checks the CRC of the PNG standard", () => {
    expect(crc32(encodeText("IEND"))).toBe(0xae426082);
  });
});
