// User symbols that place user symbols: drawn through their placements rather than copied, so a
// few kilobytes of symbols that multiply cannot build millions of shapes; a layer whose features
// would draw more than its budget is approximated and the notice says why.
import { describe, expect, it } from "vitest";

import { encodeText, readArchive } from "@/import/archive";
import { writeArchive } from "@/import/archive/write";
import { createEmptyPcbProject } from "@/project/create";

import { countBoth, countSet, createCoverageRaster, fineRasterFor } from "./coverageRaster";
import { isPastBudget, LAYER_SHAPE_BUDGET, layerJobSet, measureLayerJob } from "./layerMeasure";
import { APPROXIMATION_REASONS, exportMaterialMapFromCanonicalProject } from "./materialMap";
import { readLayerFeatures, readOdbLayerSet, type OdbLayerSet } from "./odbFeatures";

const MATRIX = "LAYER {\nROW=1\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=TOP\nPOLARITY=POSITIVE\n}\n";

async function layerSet(files: Record<string, string>): Promise<OdbLayerSet> {
  const bytes = await writeArchive(Object.entries(files).map(([p, text]) => ({ path: p, data: encodeText(text) })), "job.tgz");
  return readOdbLayerSet({ name: "job.tgz", arrayBuffer: async () => bytes.slice().buffer });
}

/** Four symbols, each placing `n` of the next on a grid, the last placing `leaf` pads; the layer places `top` of the first. */
function chain(n: number, top: number, leaf = "r2"): Record<string, string> {
  const grid = (symbol: string, step: number, count = n) =>
    ["UNITS=MM", `$0 ${symbol}`, "#", ...Array.from({ length: count }, (_, k) => `P ${(k % 8) * step} ${Math.floor(k / 8) * step} 0 P 0 0`)].join("\n");
  return {
    "job/matrix/matrix": MATRIX,
    "job/steps/pcb/layers/top/features": grid("blk_a", 10, top),
    "job/symbols/blk_a/features": grid("blk_b", 1.2),
    "job/symbols/blk_b/features": grid("blk_c", 0.15),
    "job/symbols/blk_c/features": grid("blk_d", 0.018),
    "job/symbols/blk_d/features": grid(leaf, 0.002),
  };
}

// The orientation field as the format defines it: 0-3 quarter turns clockwise, 4-7 the same
// after a mirror in x, 8 and 9 an angle clockwise (9 mirrored first).
function orientationMatrix(field: string): [number, number, number, number] {
  const [code, angle] = field.split(" ").map(Number);
  const mirror = code === 9 || (code >= 4 && code <= 7);
  const degrees = code >= 8 ? angle : (code % 4) * 90;
  const a = (degrees * Math.PI) / 180;
  // Clockwise turn [cos sin; -sin cos] after x -> -x.
  const [c, s] = [Math.cos(a), Math.sin(a)];
  return mirror ? [-c, s, s, c] : [c, s, -s, c];
}

const apply = (m: [number, number, number, number], p: [number, number], at: [number, number]): [number, number] => [
  m[0] * p[0] + m[1] * p[1] + at[0],
  m[2] * p[0] + m[3] * p[1] + at[1],
];

describe("symbols placed within symbols", () => {
  // A 2 x 0.5 mm pad 1 mm right of the "leg" symbol's origin; "arm" places two legs; the layer one arm.
  const legs: [[number, number], string][] = [
    [[3, 0.5], "LEG1"],
    [[-2, 1], "LEG2"],
  ];
  it.each([
    ["0", "0", "0"],
    ["1", "4", "0"],
    ["0", "0", "3"],
    ["8 30", "9 45", "1"],
    ["5", "8 10", "9 60"],
    ["2", "7", "8 200"],
  ])("draws legs turned %s and %s in an arm turned %s as the same pads written out flat", async (leg1, leg2, arm) => {
    const turns: Record<string, string> = { LEG1: leg1, LEG2: leg2 };
    const armAt: [number, number] = [20, 15];
    // The flat pads' corners, placed by this test's own reading of the orientation field.
    const surfaces = legs.map(([at, name]) => {
      const corners: [number, number][] = [[0, -0.25], [2, -0.25], [2, 0.25], [0, 0.25]];
      const placed = corners.map((p) => apply(orientationMatrix(arm), apply(orientationMatrix(turns[name]), p, at), armAt));
      return ["S P 0", `OB ${placed[0].join(" ")} I`, ...placed.slice(1).map((p) => `OS ${p.join(" ")}`), `OS ${placed[0].join(" ")}`, "OE", "SE"].join("\n");
    });
    const set = await layerSet({
      "job/matrix/matrix": MATRIX,
      "job/symbols/leg/features": "UNITS=MM\n$0 rect2000x500\n#\nP 1 0 0 P 0 0\n",
      "job/symbols/arm/features": `UNITS=MM\n$0 leg\n#\nP 3 0.5 0 P 0 ${leg1}\nP -2 1 0 P 0 ${leg2}\n`,
      "job/steps/pcb/layers/top/features": `UNITS=MM\n$0 arm\n#\nP ${armAt.join(" ")} 0 P 0 ${arm}\n`,
      "job/steps/pcb/layers/flat/features": `UNITS=MM\n#\n${surfaces.join("\n")}\n`,
    });
    const cells = (layer: string) => {
      const r = fineRasterFor(0, 0, 40, 30, 1_000_000);
      for (const f of readLayerFeatures(set, layer, 0.001).features) f.shape.draw(r, 1, f.x, f.y);
      return r.cells;
    };
    const nested = cells("top");
    const flat = cells("flat");
    expect(countSet(flat)).toBeGreaterThan(0);
    // The same cells but for the odd one on an edge, where the two compute a corner in another order.
    const differ = countSet(nested) + countSet(flat) - 2 * countBoth(nested, flat);
    expect(differ).toBeLessThanOrEqual(countSet(flat) * 0.002);
  });

  it("counts the shapes a placement draws without building them, and strokes with such a symbol as its pen", async () => {
    const files = chain(60, 1);
    files["job/steps/pcb/layers/top/features"] += "\nL 0 0 5 0 0 P 0\n";
    const set = await layerSet(files);
    const [placed, stroke] = readLayerFeatures(set, "top", 0.001).features;
    expect(placed.shape.shapeCount).toBe(60 ** 4);
    // The pen's hull from its symbols' own hulls: the stroke is one shape as wide as the pen.
    expect(stroke.shape.shapeCount).toBe(1);
    expect(stroke.shape.bounds.maxX - stroke.shape.bounds.minX).toBeCloseTo(5 + placed.shape.bounds.maxX - placed.shape.bounds.minX, 3);
  });

  it("draws a layer within its shape budget and leaves one past it undrawn", async () => {
    const set = await layerSet(chain(6, 2, "r100"));
    const { cells: fineCells, ...fine } = fineRasterFor(0, 0, 20, 20, 100_000);
    const { cells: _unused, ...coarse } = createCoverageRaster(0, 0, 80, 80, 0.25, 0.25);
    const job = (shapeBudget: number) => ({
      set: layerJobSet(set, "top"),
      layer: "top",
      coarse,
      fine,
      board: { coarse: new Uint8Array(80 * 80).fill(1), fine: new Uint8Array(fineCells.length).fill(1), fineCount: fineCells.length },
      tolerance: 0.01,
      shapeBudget,
    });
    const within = measureLayerJob(job(2 * 6 ** 4));
    expect(isPastBudget(within)).toBe(false);
    expect(within && !isPastBudget(within) && within.ratio).toBeGreaterThan(0);
    expect(measureLayerJob(job(2 * 6 ** 4 - 1))).toEqual({ pastBudget: "shapes", shapes: 2 * 6 ** 4 });
  });

  it("counts the cells that symbols which erase lay out, and leaves a layer past that budget undrawn", async () => {
    // An 8 mm pad with a 1 mm hole of its own, placed six times by another symbol.
    const set = await layerSet({
      "job/matrix/matrix": MATRIX,
      "job/symbols/ring/features": "UNITS=MM\n$0 r8000\n$1 r1000\n#\nP 0 0 0 P 0 0\nP 0 0 1 N 0 0\n",
      "job/symbols/row/features": `UNITS=MM\n$0 ring\n#\n${[0, 1, 2, 3, 4, 5].map((k) => `P ${k * 0.5} 0 0 P 0 0`).join("\n")}\n`,
      "job/steps/pcb/layers/top/features": "UNITS=MM\n$0 row\n#\nP 8 10 0 P 0 0\n",
    });
    const { cells: fineCells, ...fine } = fineRasterFor(0, 0, 20, 20, 100_000);
    const { cells: _unused, ...coarse } = createCoverageRaster(0, 0, 80, 80, 0.25, 0.25);
    const job = (scratchBudget: number) => ({
      set: layerJobSet(set, "top"),
      layer: "top",
      coarse,
      fine,
      board: { coarse: new Uint8Array(80 * 80).fill(1), fine: new Uint8Array(fineCells.length).fill(1), fineCount: fineCells.length },
      tolerance: 0.01,
      scratchBudget,
    });
    // Each ring lays out its 8 mm box on both rasters: about 16,000 fine cells and 1,000 coarse ones.
    const within = measureLayerJob(job(1_000_000));
    expect(isPastBudget(within)).toBe(false);
    // A ring's hole erases only its own ring, and each lies over the rings before it: the area is
    // the union of the first and last discs, 2.5 mm apart, that hold the others.
    const lens = 2 * 16 * Math.acos(2.5 / 8) - 1.25 * Math.sqrt(64 - 2.5 ** 2);
    const area = within && !isPastBudget(within) ? within.ratio * 400 : 0;
    expect(area).toBeCloseTo(2 * Math.PI * 16 - lens, 0);
    expect(measureLayerJob(job(50_000))).toMatchObject({ pastBudget: "cells" });
  });

  it("approximates a layer whose symbols multiply past the budget and names it in the notice", async () => {
    // 70 pads a level: 24 million shapes from a few kilobytes of features.
    expect(70 ** 4).toBeGreaterThan(LAYER_SHAPE_BUDGET);
    const bytes = await writeArchive(Object.entries(chain(70, 1)).map(([p, text]) => ({ path: p, data: encodeText(text) })), "job.tgz");
    const project = createEmptyPcbProject();
    project.board.outlineLoops = [[{ id: 1, x: 0, y: 0 }, { id: 2, x: 90, y: 0 }, { id: 3, x: 90, y: 90 }, { id: 4, x: 0, y: 90 }]];
    project.board.stackup = { source: "matrix", warnings: [], layers: [{ id: "t", name: "TOP", order: 0, type: "signal", side: "TOP" }] };
    const result = await exportMaterialMapFromCanonicalProject({ project, odbFile: { name: "job.tgz", arrayBuffer: async () => bytes.slice().buffer } });
    expect(result.approximatedLayers).toEqual([{ name: "TOP", reason: APPROXIMATION_REASONS.pastBudget }]);
    expect(APPROXIMATION_REASONS.pastBudget).toContain("16,000,000 shapes");
    const entries = await readArchive({ name: "map.zip", arrayBuffer: async () => (await result.blob.arrayBuffer()) as ArrayBuffer });
    const row = new TextDecoder().decode(entries.find((e) => e.path === "layer_map.csv")!.data).split("\n")[1].split(",");
    expect(row[9]).toBe("board_approximation");
  });
});
