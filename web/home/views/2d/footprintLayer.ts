// The footprints' pixel buffer kept from one draw to the next. The buffer is nothing but the
// footprint sprites placed in list order onto a clear buffer, so when a draw places the same
// sprites with the same maps as the last one except at a few components (an edit of some
// instances' flags, a selection change), only the boxes those components covered before and
// cover now are cleared and placed again, with every footprint that reaches into them, in list
// order. Each pixel thus ends as a full redraw would leave it. A new view, size or list draws all.
import { blitBox, blitWithin, clearPixelLayer, type BlitClip, type PixelLayer, type RasterSprite } from "./spriteRaster";

/** One footprint placed into the buffer: the component's place in the list, its sprite and map. */
export interface FootprintBlit {
  index: number;
  raster: RasterSprite;
  a: number;
  b: number;
  c: number;
  d: number;
  e: number;
  f: number;
}

/** What the buffer holds: per component of a list of `count`, the sprite, map and pixel box placed. */
export interface LayerFrame {
  layer: PixelLayer;
  count: number;
  rasters: (RasterSprite | null)[];
  /** a, b, c, d, e, f per component. */
  maps: Float64Array;
  /** x0, y0, x1, y1 per component; empty (x1 <= x0) when nothing was placed. */
  boxes: Int32Array;
}

/** More changed boxes than this, or more than this share of the buffer, redraw it whole. */
export const MAX_DIRTY_BOXES = 256;
const MAX_DIRTY_SHARE = 0.25;

/** A frame for `count` components, in `spare`'s arrays when they fit: a pan redraws many times. */
function emptyFrame(layer: PixelLayer, count: number, spare: LayerFrame | null): LayerFrame {
  if (!spare || spare.count !== count) {
    return { layer, count, rasters: new Array(count).fill(null), maps: new Float64Array(count * 6), boxes: new Int32Array(count * 4) };
  }
  spare.rasters.fill(null);
  spare.boxes.fill(0);
  return { layer, count, rasters: spare.rasters, maps: spare.maps, boxes: spare.boxes };
}

function frameOf(layer: PixelLayer, count: number, blits: readonly FootprintBlit[], spare: LayerFrame | null): LayerFrame {
  const frame = emptyFrame(layer, count, spare);
  for (const p of blits) setPlacement(frame, p);
  return frame;
}

/** Writes down `p` as its component's placement in `frame` (its pixels are not touched). */
function setPlacement(frame: LayerFrame, p: FootprintBlit): void {
  frame.rasters[p.index] = p.raster;
  const m = p.index * 6;
  frame.maps[m] = p.a;
  frame.maps[m + 1] = p.b;
  frame.maps[m + 2] = p.c;
  frame.maps[m + 3] = p.d;
  frame.maps[m + 4] = p.e;
  frame.maps[m + 5] = p.f;
  const box = blitBox(frame.layer, p.raster, p.a, p.b, p.c, p.d, p.e, p.f);
  const at = p.index * 4;
  frame.boxes[at] = box ? box.x0 : 0;
  frame.boxes[at + 1] = box ? box.y0 : 0;
  frame.boxes[at + 2] = box ? box.x1 : 0;
  frame.boxes[at + 3] = box ? box.y1 : 0;
}

/** The pixel box the component at `index` covers in the frame's buffer, or null for none. */
export function placedBox(frame: LayerFrame, index: number): BlitClip | null {
  return boxAt(frame.boxes, index);
}

/** The pixel box `p` would cover in the frame's buffer, or null for none. */
export function blitBoxIn(frame: LayerFrame, p: FootprintBlit): BlitClip | null {
  return blitBox(frame.layer, p.raster, p.a, p.b, p.c, p.d, p.e, p.f);
}

/**
 * Places `changes` (components already in the frame's list, each moved or given another sprite)
 * into the frame's buffer: the boxes they covered and cover now are cleared and every footprint
 * reaching into them placed again in list order, as a full compose would leave those pixels.
 * The caller gives those boxes as `dirty`.
 */
export function replacePlacements(frame: LayerFrame, changes: readonly FootprintBlit[], dirty: readonly BlitClip[]): void {
  for (const p of changes) setPlacement(frame, p);
  const { layer, rasters, maps, boxes } = frame;
  for (const box of dirty) {
    clearBox(layer, box);
    for (let i = 0; i < frame.count; i++) {
      const raster = rasters[i];
      if (!raster) continue;
      const at = i * 4;
      const x0 = Math.max(boxes[at], box.x0);
      const y0 = Math.max(boxes[at + 1], box.y0);
      const x1 = Math.min(boxes[at + 2], box.x1);
      const y1 = Math.min(boxes[at + 3], box.y1);
      if (x0 >= x1 || y0 >= y1) continue;
      const m = i * 6;
      blitWithin(layer, raster, maps[m], maps[m + 1], maps[m + 2], maps[m + 3], maps[m + 4], maps[m + 5], x0, y0, x1, y1);
    }
  }
}

function samePlacement(prev: LayerFrame, next: LayerFrame, i: number): boolean {
  if (prev.rasters[i] !== next.rasters[i]) return false;
  if (next.rasters[i] === null) return true;
  for (let k = i * 6; k < i * 6 + 6; k++) if (prev.maps[k] !== next.maps[k]) return false;
  return true;
}

function boxAt(boxes: Int32Array, i: number): BlitClip | null {
  const at = i * 4;
  if (boxes[at + 2] <= boxes[at] || boxes[at + 3] <= boxes[at + 1]) return null;
  return { x0: boxes[at], y0: boxes[at + 1], x1: boxes[at + 2], y1: boxes[at + 3] };
}

/** The boxes to draw again to turn `prev`'s buffer into `next`'s, or null when all must be. */
export function changedBoxes(prev: LayerFrame | null, next: LayerFrame): BlitClip[] | null {
  if (!prev || prev.layer !== next.layer || prev.count !== next.count) return null;
  const dirty: BlitClip[] = [];
  let area = 0;
  const limit = next.layer.width * next.layer.height * MAX_DIRTY_SHARE;
  for (let i = 0; i < next.count; i++) {
    if (samePlacement(prev, next, i)) continue;
    const before = boxAt(prev.boxes, i);
    const after = boxAt(next.boxes, i);
    for (const box of [before, after]) {
      if (!box || (box === after && before && sameBox(before, box))) continue;
      dirty.push(box);
      area += (box.x1 - box.x0) * (box.y1 - box.y0);
      if (dirty.length > MAX_DIRTY_BOXES || area > limit) return null;
    }
  }
  return dirty;
}

function sameBox(p: BlitClip, q: BlitClip): boolean {
  return p.x0 === q.x0 && p.y0 === q.y0 && p.x1 === q.x1 && p.y1 === q.y1;
}

function clearBox(layer: PixelLayer, box: BlitClip): void {
  for (let y = box.y0; y < box.y1; y++) layer.pixels.fill(0, y * layer.width + box.x0, y * layer.width + box.x1);
}

/**
 * Makes `layer` hold `blits` (in list order, for a list of `count` components), redrawing only the
 * changed boxes when `previous` is what the layer holds now. Returns what the layer then holds,
 * in the arrays of `spare` (a frame no longer used, never `previous`) where they fit.
 */
export function composeFootprints(
  layer: PixelLayer,
  previous: LayerFrame | null,
  count: number,
  blits: readonly FootprintBlit[],
  spare: LayerFrame | null = null,
): LayerFrame {
  const frame = frameOf(layer, count, blits, spare === previous ? null : spare);
  const dirty = changedBoxes(previous, frame);
  const boxes = frame.boxes;
  if (!dirty) {
    clearPixelLayer(layer);
    for (const p of blits) {
      const at = p.index * 4;
      blitWithin(layer, p.raster, p.a, p.b, p.c, p.d, p.e, p.f, boxes[at], boxes[at + 1], boxes[at + 2], boxes[at + 3]);
    }
    return frame;
  }
  for (const box of dirty) {
    clearBox(layer, box);
    for (const p of blits) {
      const at = p.index * 4;
      const x0 = Math.max(boxes[at], box.x0);
      const y0 = Math.max(boxes[at + 1], box.y0);
      const x1 = Math.min(boxes[at + 2], box.x1);
      const y1 = Math.min(boxes[at + 3], box.y1);
      if (x0 < x1 && y0 < y1) blitWithin(layer, p.raster, p.a, p.b, p.c, p.d, p.e, p.f, x0, y0, x1, y1);
    }
  }
  return frame;
}
