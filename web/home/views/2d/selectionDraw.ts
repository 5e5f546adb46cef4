// A selection change redrawn where it shows. Clicking through the parts of a board of thousands
// would otherwise redraw every part on each click, tens of milliseconds that a next click waits
// behind. Only the pixel boxes of the parts whose selection changed (their footprint before and
// after, and their label) are drawn again, each the way the full draw paints it: the pixel
// buffer's footprints in list order, the background behind them, every label that reaches in over
// them. A clip would change how the engine antialiases a stroke (a grid line's pixel may come out
// another shade), so the footprints and background are painted unclipped on a scratch canvas of
// the canvas's size and only the boxes, whole pixels, are copied over; the labels, glyphs that a
// clip only masks, are then drawn on the canvas within the boxes (another canvas may place them a
// pixel apart). The canvas ends as a full draw would leave it.
import type { CanvasSize, CanvasViewState } from "../geometry/viewTransform";
import {
  defaultCanvasFactory,
  componentSprite,
  drawBackground,
  drawLabel,
  footprintBlit,
  hasLabel,
  placedComponent,
  setLabelFont,
  SPRITE_PX_PER_MM,
  SPRITE_ZOOM_LIMIT,
  type BoardScene,
  type CanvasFactory,
  type DrawCaches,
} from "./draw";
import { blitBoxIn, placedBox, replacePlacements, type FootprintBlit } from "./footprintLayer";
import type { BlitClip } from "./spriteRaster";

/** More changed parts than this, or boxes over this share of the canvas, draw it whole. */
export const MAX_REDRAWN_PARTS = 64;
export const MAX_REDRAWN_SHARE = 0.2;
/** Beyond a label's measured ink: its edges' antialiasing. */
const LABEL_MARGIN_PX = 2;
/** Bounds of a 10 px label's ink around its centre, for picking the labels to measure. */
const LABEL_REACH_Y_PX = 16;
const LABEL_REACH_PER_CHAR_PX = 12;

/**
 * Redraws the parts `changed` names (reference designators whose selection differs between the
 * scene the canvas shows and `scene`, which differ in nothing else) in place. Returns false, having
 * changed nothing, when the canvas must be drawn whole instead: it does not show the last full
 * draw's pixel buffer at this view and size, or the change is too large to be worth it.
 */
export function redrawSelection(
  ctx: CanvasRenderingContext2D,
  scene: BoardScene,
  changed: readonly string[],
  view: CanvasViewState,
  size: CanvasSize,
  caches: DrawCaches,
  createCanvas: CanvasFactory = defaultCanvasFactory,
): boolean {
  const layered = caches.layered;
  const frame = caches.frame;
  const layer = caches.layer;
  if (!layered || layered.view !== view || layered.size.width !== size.width || layered.size.height !== size.height) return false;
  if (!frame || !layer?.image || frame.layer !== layer || frame.count !== scene.components.length || view.zoom > SPRITE_ZOOM_LIMIT) return false;
  if (changed.length === 0) return true;
  if (changed.length > MAX_REDRAWN_PARTS) return false;

  const names = new Set(changed);
  const zoom = view.zoom;
  const k = zoom / SPRITE_PX_PER_MM;
  const blits: FootprintBlit[] = [];
  const footprintBoxes: BlitClip[] = [];
  const labelBoxes: BlitClip[] = [];
  setLabelFont(ctx);
  for (let index = 0; index < scene.components.length; index++) {
    const c = scene.components[index];
    if (!names.has(c.instance.refDes)) continue;
    const p = placedComponent(scene, index, view, size, caches);
    // Not drawn at all (culled or hidden): its selection does not show.
    if (!p) continue;
    const sprite = componentSprite(p, scene, caches, createCanvas);
    if (!sprite?.raster) return false;
    const blit = footprintBlit(p, sprite.raster, k);
    const before = placedBox(frame, index);
    const after = blitBoxIn(frame, blit);
    blits.push(blit);
    if (before) footprintBoxes.push(before);
    if (after && !(before && sameBox(before, after))) footprintBoxes.push(after);
    // Drawn with the selection before or after, the label's pixels change.
    if (hasLabel(c, p.selected, scene, zoom) || hasLabel(c, !p.selected, scene, zoom)) labelBoxes.push(labelBox(ctx, c.instance.refDes, p.sx, p.sy));
  }
  const boxes = [...footprintBoxes, ...labelBoxes].map((b) => clampBox(b, size)).filter((b): b is BlitClip => b !== null);
  let area = 0;
  for (const b of boxes) area += (b.x1 - b.x0) * (b.y1 - b.y0);
  if (area > size.width * size.height * MAX_REDRAWN_SHARE) return false;
  const scratch = scratchContext(caches, size, createCanvas);
  if (!scratch) return false;

  replacePlacements(frame, blits, footprintBoxes);
  // As the full draw: the buffer's pixels, the background behind them, the labels over them.
  scratch.setTransform(1, 0, 0, 1, 0, 0);
  scratch.globalCompositeOperation = "source-over";
  for (const b of boxes) scratch.putImageData(layer.image, 0, 0, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
  scratch.globalCompositeOperation = "destination-over";
  drawBackground(scratch, scene, view, size, true, holesMeeting(scene, view, size, boxes));
  scratch.globalCompositeOperation = "source-over";
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalCompositeOperation = "source-over";
  for (const b of boxes) {
    const w = b.x1 - b.x0;
    const h = b.y1 - b.y0;
    // Onto cleared pixels at whole-pixel places and the same size: an exact copy.
    ctx.clearRect(b.x0, b.y0, w, h);
    ctx.drawImage(scratch.canvas, b.x0, b.y0, w, h, b.x0, b.y0, w, h);
  }
  if (zoom > 3) {
    ctx.save();
    ctx.beginPath();
    for (const b of boxes) ctx.rect(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
    ctx.clip();
    drawLabelsMeeting(ctx, scene, zoom, frame.rasters, frame.maps, boxes);
    ctx.restore();
  }
  return true;
}

/** The caches' scratch canvas at the canvas's size (made once, reused), or null without a context. */
function scratchContext(caches: DrawCaches, size: CanvasSize, createCanvas: CanvasFactory): CanvasRenderingContext2D | null {
  let canvas = caches.scratch;
  if (!canvas || canvas.width !== size.width || canvas.height !== size.height) {
    canvas = createCanvas(size.width, size.height);
    caches.scratch = canvas;
  }
  return canvas.getContext("2d") as CanvasRenderingContext2D | null;
}

/** Every label that reaches into `boxes`, in list order, at the place its footprint was put. */
function drawLabelsMeeting(
  ctx: CanvasRenderingContext2D,
  scene: BoardScene,
  zoom: number,
  rasters: readonly unknown[],
  maps: Float64Array,
  boxes: readonly BlitClip[],
): void {
  for (let i = 0; i < scene.components.length; i++) {
    // A component with no footprint in the buffer was not drawn, nor its label.
    if (!rasters[i]) continue;
    const c = scene.components[i];
    const sx = maps[i * 6 + 4];
    const sy = maps[i * 6 + 5];
    const reachX = c.instance.refDes.length * LABEL_REACH_PER_CHAR_PX + LABEL_MARGIN_PX;
    if (!boxes.some((b) => sx + reachX > b.x0 && sx - reachX < b.x1 && sy + LABEL_REACH_Y_PX > b.y0 && sy - LABEL_REACH_Y_PX < b.y1)) continue;
    const selected = scene.selected.has(c.instance.refDes);
    if (!hasLabel(c, selected, scene, zoom)) continue;
    const ink = labelBox(ctx, c.instance.refDes, sx, sy);
    if (boxes.some((b) => meets(b, ink))) drawLabel(ctx, { c, selected, sx, sy }, scene, zoom);
  }
}

/** The holes whose drawn circle (with its stroke) may reach into `boxes`. */
function holesMeeting(scene: BoardScene, view: CanvasViewState, size: CanvasSize, boxes: readonly BlitClip[]): BoardScene["holes"] {
  return scene.holes.filter((h) => {
    const r = (h.dia * view.zoom) / 2;
    if (!(r >= 0)) return false;
    const x = size.width / 2 + (h.x - view.cx) * view.zoom;
    const y = size.height / 2 - (h.y - view.cy) * view.zoom;
    const reach = r + LABEL_MARGIN_PX;
    return boxes.some((b) => x + reach > b.x0 && x - reach < b.x1 && y + reach > b.y0 && y - reach < b.y1);
  });
}

/** The whole pixels a label's ink may touch, centred at (sx, sy) in the label font. */
function labelBox(ctx: CanvasRenderingContext2D, text: string, sx: number, sy: number): BlitClip {
  const m = ctx.measureText(text);
  const left = Number.isFinite(m.actualBoundingBoxLeft) ? m.actualBoundingBoxLeft : m.width / 2;
  const right = Number.isFinite(m.actualBoundingBoxRight) ? m.actualBoundingBoxRight : m.width / 2;
  const ascent = Number.isFinite(m.actualBoundingBoxAscent) ? m.actualBoundingBoxAscent : LABEL_REACH_Y_PX;
  const descent = Number.isFinite(m.actualBoundingBoxDescent) ? m.actualBoundingBoxDescent : LABEL_REACH_Y_PX;
  return {
    x0: Math.floor(sx - left) - LABEL_MARGIN_PX,
    y0: Math.floor(sy - ascent) - LABEL_MARGIN_PX,
    x1: Math.ceil(sx + right) + LABEL_MARGIN_PX,
    y1: Math.ceil(sy + descent) + LABEL_MARGIN_PX,
  };
}

function clampBox(b: BlitClip, size: CanvasSize): BlitClip | null {
  const x0 = Math.max(0, b.x0);
  const y0 = Math.max(0, b.y0);
  const x1 = Math.min(size.width, b.x1);
  const y1 = Math.min(size.height, b.y1);
  return x0 < x1 && y0 < y1 ? { x0, y0, x1, y1 } : null;
}

function meets(a: BlitClip, b: BlitClip): boolean {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

function sameBox(p: BlitClip, q: BlitClip): boolean {
  return p.x0 === q.x0 && p.y0 === q.y0 && p.x1 === q.x1 && p.y1 === q.y1;
}
