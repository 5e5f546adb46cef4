// The board and its grid of image cells, and the synthetic coverage pattern that stands in for
// a layer without features.
import { sampleContour } from "@/import/odb/readers/contours";
import { pointInPolygon } from "@/project/geometry/polygon";
import type { PcbBoard } from "@/project/types";

import { Disc, Region, type Contour, type Shape } from "./shapes";

export interface MapPoint {
  x: number;
  y: number;
}

export interface MapExtent {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

export interface MapGrid {
  columns: number;
  rows: number;
  extent: MapExtent;
  spanX: number;
  spanY: number;
}

export interface MapHole {
  x: number;
  y: number;
  radius: number;
}

function sizeOr1(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value !== 0 ? value : 1;
}

/** The first outline loop with three points, else the board's stats rectangle. */
export function layerMapBoardPolygon(board: PcbBoard): MapPoint[] {
  const loop = (board.outlineLoops ?? []).find((l) => l.length >= 3);
  if (loop) return loop.map((p) => ({ x: p.x, y: p.y }));
  const w = sizeOr1(board.stats?.width);
  const h = sizeOr1(board.stats?.height);
  return [
    { x: 0, y: 0 },
    { x: w, y: 0 },
    { x: w, y: h },
    { x: 0, y: h },
  ];
}

export function polygonExtent(polygon: readonly MapPoint[]): MapExtent {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const p of polygon) {
    minX = Math.min(minX, p.x);
    maxX = Math.max(maxX, p.x);
    minY = Math.min(minY, p.y);
    maxY = Math.max(maxY, p.y);
  }
  return { minX, minY, maxX, maxY };
}

export function boardHoles(board: PcbBoard): MapHole[] {
  return (board.drilledHoles ?? []).map((h) => ({ x: h.x, y: h.y, radius: Math.max(0.1, h.dia / 2) }));
}

/**
 * The most cells of the map's grid: the grid of a 20:1 board. The pixel table writes a line of
 * about 32 bytes per covered cell and layer, so this keeps a layer's lines under about 8 MB; a
 * 1000 x 1 mm board would otherwise have 12.8 million cells a layer and a table of gigabytes.
 */
export const MAX_GRID_CELLS = 256_000;

/** The smallest cell step the pixel table's coordinates (three decimals) tell apart, in mm. */
export const MIN_CELL_MM = 0.001;

/**
 * 80 to 160 cells along the board's shorter side and the longer side in proportion, the longer
 * side cut back where the grid would pass `MAX_GRID_CELLS` (its cells are then longer than wide).
 */
export function layerMapGrid(extent: MapExtent): MapGrid {
  const w = Math.max(extent.maxX - extent.minX, 1);
  const h = Math.max(extent.maxY - extent.minY, 1);
  let columns = Math.max(80, Math.round((w / h) * 160));
  let rows = Math.max(80, Math.round((h / w) * 160));
  if (columns * rows > MAX_GRID_CELLS) {
    if (columns >= rows) columns = Math.floor(MAX_GRID_CELLS / rows);
    else rows = Math.floor(MAX_GRID_CELLS / columns);
  }
  return {
    columns,
    rows,
    extent,
    spanX: Math.max(extent.maxX - extent.minX, 0.000001),
    spanY: Math.max(extent.maxY - extent.minY, 0.000001),
  };
}

const mm = (v: number) => String(Number(v.toPrecision(6)));

/**
 * Why the board cannot be drawn, or null when it can: an extent that is not finite, or cells
 * along a side smaller than the table can tell apart (every row would write the same y).
 */
export function undrawableBoardReason(grid: MapGrid): string | null {
  const { minX, minY, maxX, maxY } = grid.extent;
  if (![minX, minY, maxX, maxY].every(Number.isFinite) || !Number.isFinite(maxX - minX) || !Number.isFinite(maxY - minY)) {
    return "The layer material map cannot be drawn: the board's outline has no finite extent.";
  }
  const w = maxX - minX;
  const h = maxY - minY;
  if (w / grid.columns >= MIN_CELL_MM && h / grid.rows >= MIN_CELL_MM) return null;
  const [side, cells, length] = w / grid.columns < MIN_CELL_MM ? ["column", grid.columns, "width"] : ["row", grid.rows, "height"];
  return (
    `The board is too small or too thin for a layer material map: ${mm(w)} x ${mm(h)} mm. ` +
    `Each of its ${cells} ${side}s of cells would be under ${MIN_CELL_MM} mm, the finest step the pixel table writes; ` +
    `its ${length} must be at least ${mm(cells * MIN_CELL_MM)} mm.`
  );
}

export function cellCenter(grid: MapGrid, row: number, column: number): MapPoint {
  return {
    x: grid.extent.minX + ((column + 0.5) / grid.columns) * grid.spanX,
    y: grid.extent.minY + ((row + 0.5) / grid.rows) * grid.spanY,
  };
}

/** Lower case, only a to z and digits. */
export function normalizeLayerKey(name: string): string {
  return name.toLowerCase().replace(/[^a-z0-9]/g, "");
}

/** The archive layer of the same normalised name, else the first whose name holds it or is held by it. */
export function findLayerFeatures<T>(name: string, features: ReadonlyMap<string, T> | undefined): T | undefined {
  if (!features) return undefined;
  const key = normalizeLayerKey(name);
  const entries = [...features.entries()].map(([n, f]) => [normalizeLayerKey(n), f] as const);
  const exact = entries.find(([k]) => k === key);
  if (exact) return exact[1];
  return entries.find(([k]) => k.includes(key) || key.includes(k))?.[1];
}

function approximateValue(x: number, y: number, type: string, order: number, grid: MapGrid): number {
  const cx = (grid.extent.minX + grid.extent.maxX) / 2;
  const cy = (grid.extent.minY + grid.extent.maxY) / 2;
  const dx = (x - cx) / grid.spanX;
  const dy = (y - cy) / grid.spanY;
  const r = Math.sqrt(dx * dx + dy * dy);
  const o = order;
  const wave = Math.sin(3.7 * x + 9.1 * o + 2.3 * y) + Math.cos(4.1 * y - 7.5 * o + x) + 0.7 * Math.sin(2.6 * (x - y) + o);
  if (/signal|plane|power|ground/.test(type)) return Math.max(0, 1 - 1.6 * r) * ((wave + 2) / 3);
  if (/dielectric|core|prepreg/.test(type)) return Math.max(0, 1 - 1.2 * r) * ((wave + 1.8) / 2.8);
  if (/mask|solder|silk/.test(type)) return Math.max(0, 1 - 1.4 * r) * ((wave + 1.5) / 2.5);
  return Math.max(0, 1 - 1.3 * r) * ((wave + 1.6) / 2.6);
}

/**
 * The synthetic coverage pattern of a layer without features, over the board's cells; every
 * board cell when no cell passes.
 */
export function approximateLayerMask(layer: { type: string; order: number }, grid: MapGrid, board: Uint8Array): Uint8Array {
  const mask = new Uint8Array(board.length);
  const type = layer.type.toLowerCase();
  const threshold = type.includes("dielectric") ? 0.15 : 0.3;
  let any = false;
  for (let r = 0; r < grid.rows; r++) {
    for (let c = 0; c < grid.columns; c++) {
      const i = r * grid.columns + c;
      if (!board[i]) continue;
      const { x, y } = cellCenter(grid, r, c);
      if (approximateValue(x, y, type, layer.order, grid) >= threshold) {
        mask[i] = 1;
        any = true;
      }
    }
  }
  return any ? mask : board.slice();
}

/**
 * The board's own area: the outline less its cut-outs (arcs followed), then its holes, to be
 * drawn in that order on an empty raster, the holes erasing.
 */
export function boardShapes(board: PcbBoard): { outline: Shape; holes: Shape[] } {
  const loops = (board.outlineLoops ?? []).filter((l) => l.length >= 2);
  const outerAt = loops.findIndex((l) => l.length >= 3);
  const outer = outerAt >= 0 ? sampleContour(loops[outerAt]) : layerMapBoardPolygon(board);
  const contours: Contour[] = [{ points: outer, hole: false }];
  // The other loops that lie in the outline are its cut-outs.
  loops.forEach((loop, i) => {
    if (i === outerAt) return;
    const points = sampleContour(loop);
    if (points.length >= 3 && pointInPolygon(points[0].x, points[0].y, outer)) contours.push({ points, hole: true });
  });
  const holes = boardHoles(board)
    .filter((h) => [h.x, h.y, h.radius].every(Number.isFinite))
    .map((h) => new Disc(h.x, h.y, h.radius));
  return { outline: new Region(contours), holes };
}
