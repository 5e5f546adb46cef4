// One copper layer of the map measured from its features: the image cells it covers and its
// material area over the board's. Everything a layer needs travels in one `LayerJob`, so the
// layers can be measured apart from one another, on the page's thread or in a worker.
import { countBoth, type CoverageRaster } from "./coverageRaster";
import { drillFeaturesFor, isDrillLayer, readLayerFeatures, type OdbLayerSet } from "./odbFeatures";

/** Where a raster lies and how its cells are cut, without the cells. */
export type RasterFrame = Omit<CoverageRaster, "cells">;

/** The cells of both rasters for the board, and the count of fine ones. */
export interface BoardCells {
  coarse: Uint8Array;
  fine: Uint8Array;
  fineCount: number;
}

export interface LayerJob {
  /** The archive's layers this one needs: itself, the drill layers, the job's symbols, the matrix. */
  set: OdbLayerSet;
  layer: string;
  coarse: RasterFrame;
  fine: RasterFrame;
  board: BoardCells;
  /** How far a chord may stray from a curve, in millimetres. */
  tolerance: number;
  /** The most shapes the layer draws; `LAYER_SHAPE_BUDGET` when not given. */
  shapeBudget?: number;
  /** The most cells its erasing symbols lay out; `LAYER_SCRATCH_CELL_BUDGET` when not given. */
  scratchBudget?: number;
}

export interface LayerMeasure {
  /** The image cells that hold material on the board. */
  mask: Uint8Array;
  /** The material area over the board's. */
  ratio: number;
  /** Records not drawn. */
  skipped: number;
}

/** A layer left undrawn because its features would draw more shapes, or lay out more cells of erasing symbols, than a layer may. */
export interface LayerPastBudget {
  pastBudget: "shapes" | "cells";
  /** The shapes drawn before the budget ran out, and at least the one feature that would pass it. */
  shapes: number;
}

/**
 * The most shapes (pads, strokes, arc pieces, each part of a placed symbol) one layer draws:
 * about 90 times a dense layer of 2.7 MB of features (180,000 shapes), and a few seconds of
 * drawing. Symbols that place symbols multiply past any board: four levels of 70 pads are 24
 * million shapes from a few kilobytes.
 */
export const LAYER_SHAPE_BUDGET = 16_000_000;

/**
 * The most cells one layer's erasing symbols lay out on rasters of their own (each draw of
 * such a symbol costs its box's cells): 64 whole fine rasters, under a second of work. Real
 * thermal-relief symbols are a few hundred cells each.
 */
export const LAYER_SCRATCH_CELL_BUDGET = 256_000_000;

/** What measuring a layer gives: its measure, the budget passed, or null when it draws nothing. */
export type LayerOutcome = LayerMeasure | LayerPastBudget | null;

export const isPastBudget = (m: LayerOutcome): m is LayerPastBudget => m !== null && "pastBudget" in m;

/** What a job hands to another thread: the layer's own entries and the drill layers, not the rest of the archive. */
export function layerJobSet(set: OdbLayerSet, layer: string): OdbLayerSet {
  const layers = new Map([...set.layers].filter(([name]) => name === layer || isDrillLayer(set, name)));
  return { layers, matrix: set.matrix, jobUnit: set.jobUnit, symbols: set.symbols };
}

function invert(cells: Uint8Array): void {
  const words = cells.byteOffset % 4 === 0 ? cells.length >> 2 : 0;
  const w = new Uint32Array(cells.buffer, cells.byteOffset, words);
  for (let i = 0; i < words; i++) w[i] ^= 0x01010101;
  for (let i = words * 4; i < cells.length; i++) cells[i] ^= 1;
}

/** A raster of the frame, on `reuse`'s cells when they are the size (cleared). */
function rasterOf(frame: RasterFrame, reuse: Uint8Array | undefined): CoverageRaster {
  const size = frame.columns * frame.rows;
  const cells = reuse && reuse.length === size ? reuse : new Uint8Array(size);
  if (cells === reuse) cells.fill(0);
  return { ...frame, cells };
}

/** Fine cells kept from job to job on one thread: a fine raster is megabytes. */
let spareFine: Uint8Array | undefined;

/**
 * A layer drawn from its features: in file order, complemented for a negative layer, with the
 * drilled holes that cross it removed; null when it draws nothing and is not negative. Each
 * feature's shape count is known before it is drawn: a layer past its budget is left undrawn.
 */
export function measureLayerJob(job: LayerJob): LayerOutcome {
  const { set, layer, board, tolerance } = job;
  const budget = job.shapeBudget ?? LAYER_SHAPE_BUDGET;
  const scratch = { left: job.scratchBudget ?? LAYER_SCRATCH_CELL_BUDGET };
  const coarse = { ...rasterOf(job.coarse, undefined), scratch };
  const fine = { ...rasterOf(job.fine, spareFine), scratch };
  spareFine = fine.cells;
  let shapes = 0;
  const past = (): LayerPastBudget | null => (shapes > budget ? { pastBudget: "shapes", shapes } : scratch.left < 0 ? { pastBudget: "cells", shapes } : null);
  const read = readLayerFeatures(set, layer, tolerance, (shape, erase, x, y) => {
    if (shapes > budget || scratch.left < 0) return;
    shapes += shape.shapeCount;
    if (shapes > budget) return;
    shape.draw(fine, erase ? 0 : 1, x, y);
    shape.draw(coarse, erase ? 0 : 1, x, y);
  });
  const early = past();
  if (early) return early;
  if (read.drawn === 0 && !read.negative) return null;
  if (read.negative) {
    invert(coarse.cells);
    invert(fine.cells);
  }
  const drills = drillFeaturesFor(set, layer, tolerance);
  for (const f of drills) shapes += f.shape.shapeCount;
  if (shapes > budget) return { pastBudget: "shapes", shapes };
  for (const f of drills) for (const r of [coarse, fine]) f.shape.draw(r, 0, f.x, f.y);
  const late = past();
  if (late) return late;
  const mask = coarse.cells;
  for (let i = 0; i < mask.length; i++) mask[i] &= board.coarse[i];
  const ratio = board.fineCount > 0 ? countBoth(fine.cells, board.fine) / board.fineCount : 0;
  return { mask, ratio, skipped: read.skipped };
}
