// Boards of any aspect ratio: the grid's cell count stays bounded (a thin board once wrote a
// pixel table of gigabytes), and a board too small or too thin for the table is refused.
import { describe, expect, it } from "vitest";

import { readArchive } from "@/import/archive";
import { createEmptyPcbProject } from "@/project/create";

import { FINE_CELL_BUDGET, fineRasterFor } from "./coverageRaster";
import { exportMaterialMapFromCanonicalProject } from "./materialMap";
import { layerMapGrid, MAX_GRID_CELLS } from "./raster";

function boardOf(points: [number, number][]) {
  const project = createEmptyPcbProject();
  project.board.outlineLoops = [points.map(([x, y], id) => ({ id, x, y }))];
  return project;
}

const rectangle = (w: number, h: number): [number, number][] => [[0, 0], [w, 0], [w, h], [0, h]];

describe("layer map of thin boards", () => {
  it.each([
    [20, 1, 3200, 80],
    [40, 1, 3200, 80],
    [1000, 1, 3200, 80],
    [1, 3000, 80, 3200],
    [1e6, 0.1, 3200, 80],
  ])("lays a %s x %s mm board on %s columns by %s rows", (w, h, columns, rows) => {
    const grid = layerMapGrid({ minX: 0, minY: 0, maxX: w, maxY: h });
    expect(grid).toMatchObject({ columns, rows });
    expect(grid.columns * grid.rows).toBeLessThanOrEqual(MAX_GRID_CELLS);
  });

  it("keeps the fine raster within its budget along a very long side", () => {
    const r = fineRasterFor(0, 0, 1e6, 0.08);
    expect(r.cells.length).toBeLessThanOrEqual(FINE_CELL_BUDGET);
    expect(r.columns * r.cellX).toBeCloseTo(1e6, 3);
  });

  it("writes a 1000 x 1 mm board's tables and images at the bounded grid", async () => {
    const result = await exportMaterialMapFromCanonicalProject({ project: boardOf(rectangle(1000, 1)) });
    const entries = await readArchive({ name: "map.zip", arrayBuffer: async () => (await result.blob.arrayBuffer()) as ArrayBuffer });
    const png = entries.find((e) => e.path === "top_layer.png")!.data;
    const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
    expect([view.getUint32(16), view.getUint32(20)]).toEqual([3200, 80]);
    const pixels = entries.find((e) => e.path === "layer_map_pixels.csv")!.data;
    // Three layers, the dielectric covering every cell: about 13 MB, where the unbounded grid wrote 682 MB.
    expect(pixels.length).toBeLessThan(20_000_000);
    const lines = new TextDecoder().decode(pixels).split("\n");
    expect(lines[1]).toMatch(/^TOP,/);
    expect(lines.at(-1)).toMatch(/^BOTTOM,/);
    for (const line of [lines[1], lines.at(-1)!]) {
      const [, column, row, x, y] = line.split(",").map(Number);
      expect(column).toBeLessThan(3200);
      expect(row).toBeLessThan(80);
      // The cell's centre, as its index places it.
      expect(x).toBeCloseTo(((column + 0.5) / 3200) * 1000, 3);
      expect(y).toBeCloseTo((row + 0.5) / 80, 3);
    }
  });

  it.each([
    ["a 1e6 x 1e-6 mm board", rectangle(1e6, 1e-6), "The board is too small or too thin for a layer material map: 1000000 x 0.000001 mm. Each of its 80 rows of cells would be under 0.001 mm, the finest step the pixel table writes; its height must be at least 0.08 mm."],
    ["a 0.05 mm square", rectangle(0.05, 0.05), "The board is too small or too thin for a layer material map: 0.05 x 0.05 mm. Each of its 160 columns of cells would be under 0.001 mm, the finest step the pixel table writes; its width must be at least 0.16 mm."],
    ["an outline beyond the numbers", [[-1.7e308, 0], [1.7e308, 0], [0, 1]] as [number, number][], "The layer material map cannot be drawn: the board's outline has no finite extent."],
    ["an outline with a point that is not a number", [[0, 0], [NaN, 0], [10, 10]] as [number, number][], "The layer material map cannot be drawn: the board's outline has no finite extent."],
  ])("refuses %s with a clear message", async (_label, points, message) => {
    await expect(exportMaterialMapFromCanonicalProject({ project: boardOf(points) })).rejects.toThrow(message);
  });
});
