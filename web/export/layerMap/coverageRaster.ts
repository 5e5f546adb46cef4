// A grid of cells that shapes are drawn into row by row: each shape gives, for the height of a
// row's centre, the x intervals it covers, and every cell whose centre lies in one takes the
// drawn value. The layer images use a coarse one; the coverage ratio a fine one.

export interface CoverageRaster {
  columns: number;
  rows: number;
  /** Left and bottom edge of cell (0, 0). */
  x0: number;
  y0: number;
  /** Cell width and height. */
  cellX: number;
  cellY: number;
  cells: Uint8Array;
  /**
   * The cells that groups which erase may still lay out on rasters of their own, shared by the
   * rasters of one layer; a group past it is not drawn. None: no limit.
   */
  scratch?: { left: number };
}

export function createCoverageRaster(x0: number, y0: number, columns: number, rows: number, cellX: number, cellY: number): CoverageRaster {
  return { columns, rows, x0, y0, cellX, cellY, cells: new Uint8Array(columns * rows) };
}

/** The most cells of a fine raster: 4 million bytes, reused for every layer. */
export const FINE_CELL_BUDGET = 4_000_000;
const FINEST_CELL_MM = 0.005;

/**
 * A raster of square cells over the extent, as fine as the budget allows. The cell size is the
 * extent's own fraction, so it falls on no drawing grid of a layout tool.
 */
export function fineRasterFor(minX: number, minY: number, maxX: number, maxY: number, budget = FINE_CELL_BUDGET): CoverageRaster {
  const w = Math.max(maxX - minX, 1e-3);
  const h = Math.max(maxY - minY, 1e-3);
  // Cells of 5 µm resolve any copper a board carries; a small board needs no more of them.
  const cell = Math.max(Math.sqrt((w * h) / budget), Math.min(FINEST_CELL_MM, Math.sqrt(w * h) / 100));
  // A very long thin extent takes the budget in one row of cells longer than wide.
  const columns = Math.max(1, Math.min(Math.ceil(w / cell), budget));
  const rows = Math.max(1, Math.min(Math.ceil(h / cell), Math.floor(budget / columns)));
  return createCoverageRaster(minX, minY, columns, rows, w / columns, h / rows);
}

/** The first row whose centre lies at or above `minY`. */
export const firstRow = (r: CoverageRaster, minY: number) => Math.max(0, Math.ceil((minY - r.y0) / r.cellY - 0.5));

/** The last row whose centre lies at or below `maxY`. */
export const lastRow = (r: CoverageRaster, maxY: number) => Math.min(r.rows - 1, Math.floor((maxY - r.y0) / r.cellY - 0.5));

export const rowCentre = (r: CoverageRaster, row: number) => r.y0 + (row + 0.5) * r.cellY;

/** Sets the cells of `row` whose centre lies in [a, b] to `value`. */
export function fillSpan(r: CoverageRaster, row: number, a: number, b: number, value: number): void {
  if (!(a <= b)) return;
  const from = Math.max(0, Math.ceil((a - r.x0) / r.cellX - 0.5));
  const to = Math.min(r.columns - 1, Math.floor((b - r.x0) / r.cellX - 0.5));
  if (from > to) return;
  const at = row * r.columns;
  // Most spans are short: a loop of stores costs less than a call of fill in some engines.
  if (to - from < 256) for (let c = at + from, end = at + to, cells = r.cells; c <= end; c++) cells[c] = value;
  else r.cells.fill(value, at + from, at + to + 1);
}

/** Cells set in both rasters (same size, each cell 0 or 1). Four cells at a time. */
export function countBoth(a: Uint8Array, b: Uint8Array = a): number {
  const words = a.byteOffset % 4 === 0 && b.byteOffset % 4 === 0 ? a.length >> 2 : 0;
  const wa = new Uint32Array(a.buffer, a.byteOffset, words);
  const wb = new Uint32Array(b.buffer, b.byteOffset, words);
  let n = 0;
  for (let i = 0; i < words; i++) {
    // The four 0/1 bytes of the word summed into its top byte.
    n += Math.imul(wa[i] & wb[i], 0x01010101) >>> 24;
  }
  for (let i = words * 4; i < a.length; i++) n += a[i] & b[i];
  return n;
}

export const countSet = (a: Uint8Array) => countBoth(a, a);
