// Frames drawn while a pan or wheel zoom is under way. Redrawing thousands of footprints on every
// mouse move costs far more than a frame, so the board is drawn once into an off-screen bitmap a
// margin larger than the canvas and each gesture frame only shifts and scales that bitmap. The
// bitmap is drawn again when it no longer covers the canvas or has been scaled too far to stay
// sharp; the full draw follows once the gesture settles.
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
}

export function createGestureCache(caches: DrawCaches): GestureCache {
  return { canvas: null, view: null, size: null, caches: createDrawCaches(caches.sprites) };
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

/** Draws one gesture frame: the cached bitmap moved to `view`, drawn again first if it must be. */
export function drawGestureFrame(
  ctx: CanvasRenderingContext2D,
  scene: BoardScene,
  view: CanvasViewState,
  size: CanvasSize,
  cache: GestureCache,
  createCanvas: CanvasFactory = defaultCanvasFactory,
): void {
  let placement = cache.view && cache.size ? gesturePlacement(cache.view, cache.size, view, size) : null;
  if (!placement || !cache.size || !covers(placement, cache.size, size)) {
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
