// Where a layer holds material over the board, on a grid of cells: from the layer's drawn
// features when the ODB++ archive has them, else from a synthetic coverage pattern.
import type { PcbBoard } from "@/project/types";

export interface MapPoint {
  x: number;
  y: number;
}

export interface OdbLayerFeatures {
  polygons: MapPoint[][];
  pads: { x: number; y: number; radius: number }[];
  lines: { x0: number; y0: number; x1: number; y1: number; width: number }[];
  /** A negative layer (a plane) draws its clearances: it holds material where nothing is drawn. */
  negative?: boolean;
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

export function layerMapGrid(extent: MapExtent): MapGrid {
  const w = Math.max(extent.maxX - extent.minX, 1);
  const h = Math.max(extent.maxY - extent.minY, 1);
  return {
    columns: Math.max(80, Math.round((w / h) * 160)),
    rows: Math.max(80, Math.round((h / w) * 160)),
    extent,
    spanX: Math.max(extent.maxX - extent.minX, 0.000001),
    spanY: Math.max(extent.maxY - extent.minY, 0.000001),
  };
}

export function cellCenter(grid: MapGrid, row: number, column: number): MapPoint {
  return {
    x: grid.extent.minX + ((column + 0.5) / grid.columns) * grid.spanX,
    y: grid.extent.minY + ((row + 0.5) / grid.rows) * grid.spanY,
  };
}

/** Even-odd rule over the straight edges between the points. */
export function pointInPolygon(x: number, y: number, polygon: readonly MapPoint[]): boolean {
  let inside = false;
  for (let i = 0, j = polygon.length - 1; i < polygon.length; j = i++) {
    const pi = polygon[i];
    const pj = polygon[j];
    if (pi.y > y !== pj.y > y && x < pi.x + ((pj.x - pi.x) * (y - pi.y)) / (pj.y - pi.y + 2.220446049250313e-16)) inside = !inside;
  }
  return inside;
}

/** The cell range whose centres can lie in [min, max] along one axis. */
function cellRange(min: number, max: number, origin: number, span: number, count: number): [number, number] {
  const from = Math.max(0, Math.floor(((min - origin) / span) * count - 0.5));
  const to = Math.min(count - 1, Math.ceil(((max - origin) / span) * count - 0.5));
  return [from, to];
}

/** Calls `visit` for every cell whose centre lies in the box (cells outside it cannot match). */
function forCellsIn(grid: MapGrid, minX: number, minY: number, maxX: number, maxY: number, visit: (index: number, x: number, y: number) => void): void {
  if (!(minX <= maxX && minY <= maxY)) return;
  const [c0, c1] = cellRange(minX, maxX, grid.extent.minX, grid.spanX, grid.columns);
  const [r0, r1] = cellRange(minY, maxY, grid.extent.minY, grid.spanY, grid.rows);
  for (let r = r0; r <= r1; r++) {
    for (let c = c0; c <= c1; c++) {
      const { x, y } = cellCenter(grid, r, c);
      visit(r * grid.columns + c, x, y);
    }
  }
}

/** Cells whose centre is inside the board polygon and outside every hole (1), else 0. */
export function boardMask(grid: MapGrid, polygon: readonly MapPoint[], holes: readonly MapHole[]): Uint8Array {
  const mask = new Uint8Array(grid.rows * grid.columns);
  if (polygon.length === 0) return mask;
  for (let r = 0; r < grid.rows; r++) {
    for (let c = 0; c < grid.columns; c++) {
      const { x, y } = cellCenter(grid, r, c);
      if (pointInPolygon(x, y, polygon)) mask[r * grid.columns + c] = 1;
    }
  }
  for (const h of holes) {
    const r2 = h.radius ** 2;
    forCellsIn(grid, h.x - h.radius, h.y - h.radius, h.x + h.radius, h.y + h.radius, (i, x, y) => {
      if ((x - h.x) ** 2 + (y - h.y) ** 2 <= r2) mask[i] = 0;
    });
  }
  return mask;
}

function segmentDistanceSquared(x: number, y: number, l: OdbLayerFeatures["lines"][number]): number {
  const dx = l.x1 - l.x0;
  const dy = l.y1 - l.y0;
  const length2 = dx * dx + dy * dy;
  const t = length2 === 0 ? 0 : Math.min(1, Math.max(0, ((x - l.x0) * dx + (y - l.y0) * dy) / length2));
  return (x - (l.x0 + t * dx)) ** 2 + (y - (l.y0 + t * dy)) ** 2;
}

/** Cells covered by any polygon, pad or line; each feature visits only the cells of its box. */
function featureCoverage(grid: MapGrid, f: OdbLayerFeatures): Uint8Array {
  const covered = new Uint8Array(grid.rows * grid.columns);
  for (const polygon of f.polygons) {
    const e = polygonExtent(polygon);
    forCellsIn(grid, e.minX, e.minY, e.maxX, e.maxY, (i, x, y) => {
      if (!covered[i] && pointInPolygon(x, y, polygon)) covered[i] = 1;
    });
  }
  for (const p of f.pads) {
    const r2 = p.radius ** 2;
    forCellsIn(grid, p.x - p.radius, p.y - p.radius, p.x + p.radius, p.y + p.radius, (i, x, y) => {
      if ((x - p.x) ** 2 + (y - p.y) ** 2 <= r2) covered[i] = 1;
    });
  }
  for (const l of f.lines) {
    const half = Math.max(l.width, 0.001) / 2;
    forCellsIn(grid, Math.min(l.x0, l.x1) - half, Math.min(l.y0, l.y1) - half, Math.max(l.x0, l.x1) + half, Math.max(l.y0, l.y1) + half, (i, x, y) => {
      if (!covered[i] && segmentDistanceSquared(x, y, l) <= half * half) covered[i] = 1;
    });
  }
  return covered;
}

function hasFeatures(f: OdbLayerFeatures | undefined): f is OdbLayerFeatures {
  return f !== undefined && (f.polygons.length > 0 || f.pads.length > 0 || f.lines.length > 0);
}

/** Lower case, only a to z and digits. */
export function normalizeLayerKey(name: string): string {
  return name.toLowerCase().replace(/[^a-z0-9]/g, "");
}

/** The archive layer of the same normalised name, else the first whose name holds it or is held by it. */
export function findLayerFeatures(name: string, features: ReadonlyMap<string, OdbLayerFeatures> | undefined): OdbLayerFeatures | undefined {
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

export interface LayerRaster {
  mask: Uint8Array;
  usedRealGeometry: boolean;
}

/** `board` is the grid's `boardMask`, shared by every layer. */
export function rasterizeLayer(
  layer: { name: string; type: string; order: number },
  grid: MapGrid,
  board: Uint8Array,
  features: ReadonlyMap<string, OdbLayerFeatures> | undefined,
): LayerRaster {
  const mask = new Uint8Array(board.length);
  const found = findLayerFeatures(layer.name, features);
  // A negative layer with nothing drawn is solid copper over the whole board.
  if (found !== undefined && (found.negative || hasFeatures(found))) {
    const covered = featureCoverage(grid, found);
    const drawn = found.negative ? 0 : 1;
    for (let i = 0; i < mask.length; i++) mask[i] = board[i] & (covered[i] === drawn ? 1 : 0);
    return { mask, usedRealGeometry: true };
  }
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
  return { mask: any ? mask : board.slice(), usedRealGeometry: false };
}
