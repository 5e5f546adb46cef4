// Frames drawn while a pan or wheel zoom is under way. Redrawing thousands of footprints on every
// mouse move costs far more than a frame, so the board is drawn once into an off-screen bitmap a
// margin larger than the canvas and each gesture frame only shifts and scales that bitmap. The
// bitmap is drawn again when it no longer covers the canvas or has been scaled too far to stay
// sharp; the full draw follows once the gesture settles. The first frame of a gesture does not
// wait for that bitmap: it moves the canvas's own last full frame, so the step shows at once; a
// zoom keeps moving that frame (its edges may show blank until the full draw), a pan that runs
// off its edges draws the larger bitmap.
import type { CanvasSize, CanvasViewState } from "../geometry/viewTransform";
import { createDrawCaches, defaultCanvasFactory, drawBoard, type BoardScene, type CanvasFactory, type DrawCaches } from "./draw";

/** Share of the canvas size drawn beyond each edge, so short pans stay inside the bitmap. */
export const GESTURE_MARGIN = 0.25;
/** Scaling the bitmap beyond this factor either way draws it anew. */
export const GESTURE_MAX_SCALE = 1.6;

export interface GestureCache {
  canvas: HTMLCanvasElement | OffscreenCanvas | null;
  /** The view the bitmap was drawn at and the bitmap's size. */
  view: CanvasViewState | null;
  size: CanvasSize | null;
  /** The bitmap's own pixel buffer; the sprites are shared with the full draw. */
  caches: DrawCaches;
  /** Whether the bitmap is a copy of the canvas's last full frame (no margin). */
  snapshot: boolean;
}

export function createGestureCache(caches: DrawCaches): GestureCache {
  return { canvas: null, view: null, size: null, caches: createDrawCaches(caches.sprites), snapshot: false };
}

/** Forgets the bitmap (the scene changed or the gesture ended); keeps its canvas for reuse. */
export function invalidateGestureCache(cache: GestureCache): void {
  cache.view = null;
}

interface Placement {
  x: number;
  y: number;
  scale: number;
}

/** Where the bitmap drawn at `drawn` lands on a canvas of `size` showing `view`. */
export function gesturePlacement(drawn: CanvasViewState, drawnSize: CanvasSize, view: CanvasViewState, size: CanvasSize): Placement {
  const scale = view.zoom / drawn.zoom;
  return {
    x: size.width / 2 + (drawn.cx - view.cx) * view.zoom - (drawnSize.width / 2) * scale,
    y: size.height / 2 - (drawn.cy - view.cy) * view.zoom - (drawnSize.height / 2) * scale,
    scale,
  };
}

function covers(p: Placement, drawnSize: CanvasSize, size: CanvasSize): boolean {
  if (p.scale > GESTURE_MAX_SCALE || p.scale < 1 / GESTURE_MAX_SCALE) return false;
  return p.x <= 0 && p.y <= 0 && p.x + drawnSize.width * p.scale >= size.width && p.y + drawnSize.height * p.scale >= size.height;
}

/** Whether the bitmap may serve this frame: a snapshot of the last frame serves a zoom while it
 *  stays sharp, and a pan while it covers the canvas. */
function usable(cache: GestureCache, p: Placement, size: CanvasSize): boolean {
  if (!cache.size) return false;
  if (covers(p, cache.size, size)) return true;
  return cache.snapshot && p.scale !== 1 && p.scale <= GESTURE_MAX_SCALE && p.scale >= 1 / GESTURE_MAX_SCALE;
}

/** Copies the canvas's last full frame, drawn at `shown`, into the cache as its bitmap. */
function takeSnapshot(ctx: CanvasRenderingContext2D, shown: CanvasViewState, size: CanvasSize, cache: GestureCache, createCanvas: CanvasFactory): boolean {
  if (!cache.canvas || cache.canvas.width !== size.width || cache.canvas.height !== size.height) cache.canvas = createCanvas(size.width, size.height);
  const off = cache.canvas.getContext("2d") as CanvasRenderingContext2D | null;
  if (!off) return false;
  off.setTransform(1, 0, 0, 1, 0, 0);
  off.globalCompositeOperation = "copy";
  off.drawImage(ctx.canvas, 0, 0);
  off.globalCompositeOperation = "source-over";
  cache.view = shown;
  cache.size = size;
  cache.snapshot = true;
  return true;
}

/**
 * Draws one gesture frame: the cached bitmap moved to `view`, drawn again first if it must be.
 * `shown` is the view the canvas was last drawn at in full, when its pixels still show it: with no
 * bitmap yet, they become the bitmap.
 */
export function drawGestureFrame(
  ctx: CanvasRenderingContext2D,
  scene: BoardScene,
  view: CanvasViewState,
  size: CanvasSize,
  cache: GestureCache,
  createCanvas: CanvasFactory = defaultCanvasFactory,
  shown: CanvasViewState | null = null,
): void {
  if (!cache.view && shown) takeSnapshot(ctx, shown, size, cache, createCanvas);
  let placement = cache.view && cache.size ? gesturePlacement(cache.view, cache.size, view, size) : null;
  if (!placement || !usable(cache, placement, size)) {
    const mx = Math.ceil(size.width * GESTURE_MARGIN);
    const my = Math.ceil(size.height * GESTURE_MARGIN);
    const drawnSize = { width: size.width + 2 * mx, height: size.height + 2 * my };
    if (!cache.canvas || cache.canvas.width !== drawnSize.width || cache.canvas.height !== drawnSize.height) {
      cache.canvas = createCanvas(drawnSize.width, drawnSize.height);
    }
    const off = cache.canvas.getContext("2d") as CanvasRenderingContext2D | null;
    if (!off) {
      drawBoard(ctx, scene, view, size, cache.caches, createCanvas);
      return;
    }
    drawBoard(off, scene, view, drawnSize, cache.caches, createCanvas);
    cache.view = view;
    cache.size = drawnSize;
    cache.snapshot = false;
    placement = gesturePlacement(view, drawnSize, view, size);
  }
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalCompositeOperation = "source-over";
  ctx.clearRect(0, 0, size.width, size.height);
  // A plain pan lands on whole pixels, so the bitmap is copied as it is, sharp.
  const unscaled = placement.scale === 1;
  ctx.imageSmoothingEnabled = !unscaled;
  const x = unscaled ? Math.round(placement.x) : placement.x;
  const y = unscaled ? Math.round(placement.y) : placement.y;
  ctx.drawImage(cache.canvas!, x, y, cache.size!.width * placement.scale, cache.size!.height * placement.scale);
  ctx.imageSmoothingEnabled = true;
}
