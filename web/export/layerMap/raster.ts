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

function outsideHoles(x: number, y: number, holes: readonly MapHole[]): boolean {
  return holes.every((h) => (x - h.x) ** 2 + (y - h.y) ** 2 > h.radius ** 2);
}

function segmentDistanceSquared(x: number, y: number, l: OdbLayerFeatures["lines"][number]): number {
  const dx = l.x1 - l.x0;
  const dy = l.y1 - l.y0;
  const length2 = dx * dx + dy * dy;
  const t = length2 === 0 ? 0 : Math.min(1, Math.max(0, ((x - l.x0) * dx + (y - l.y0) * dy) / length2));
  return (x - (l.x0 + t * dx)) ** 2 + (y - (l.y0 + t * dy)) ** 2;
}

function coveredByFeatures(x: number, y: number, f: OdbLayerFeatures): boolean {
  if (f.polygons.some((polygon) => pointInPolygon(x, y, polygon))) return true;
  if (f.pads.some((p) => (x - p.x) ** 2 + (y - p.y) ** 2 <= p.radius ** 2)) return true;
  return f.lines.some((l) => segmentDistanceSquared(x, y, l) <= (Math.max(l.width, 0.001) / 2) ** 2);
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

export function rasterizeLayer(
  layer: { name: string; type: string; order: number },
  grid: MapGrid,
  polygon: readonly MapPoint[],
  holes: readonly MapHole[],
  features: ReadonlyMap<string, OdbLayerFeatures> | undefined,
): LayerRaster {
  const mask = new Uint8Array(grid.rows * grid.columns);
  const onBoard = (x: number, y: number) => polygon.length > 0 && pointInPolygon(x, y, polygon) && outsideHoles(x, y, holes);
  const found = findLayerFeatures(layer.name, features);
  if (hasFeatures(found)) {
    for (let r = 0; r < grid.rows; r++) {
      for (let c = 0; c < grid.columns; c++) {
        const { x, y } = cellCenter(grid, r, c);
        if (onBoard(x, y) && coveredByFeatures(x, y, found)) mask[r * grid.columns + c] = 1;
      }
    }
    return { mask, usedRealGeometry: true };
  }
  const type = layer.type.toLowerCase();
  const threshold = type.includes("dielectric") ? 0.15 : 0.3;
  const board = new Uint8Array(mask.length);
  let any = false;
  for (let r = 0; r < grid.rows; r++) {
    for (let c = 0; c < grid.columns; c++) {
      const { x, y } = cellCenter(grid, r, c);
      if (!onBoard(x, y)) continue;
      board[r * grid.columns + c] = 1;
      if (approximateValue(x, y, type, layer.order, grid) >= threshold) {
        mask[r * grid.columns + c] = 1;
        any = true;
      }
    }
  }
  return { mask: any ? mask : board, usedRealGeometry: false };
}
