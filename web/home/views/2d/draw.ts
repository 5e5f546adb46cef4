// The 2D view's draw pass: grid, outline, holes, footprints (cached bitmaps when zoomed out,
// vectors when zoomed in) and labels, onto one canvas context.
import { computeIdfArcCenter, contourAngle, isStraightAngle, resolveContourSegment } from "@/project/contour";
import type { FootprintLoops } from "@/project/geometry/footprintLoops";
import { boundsAreFinite, findCircleLoop, loopBounds, type LoopPoint } from "@/project/geometry/loops";
import { footprintCanvasRotationRad, isTopBoardSide } from "@/project/placement";
import type { ResolvedComponent } from "@/project/types";

import type { ViewSideFilter } from "../../../project/viewTypes";
import { componentFill, SELECTED_COLOR, type FillContext } from "../geometry/heatmap";
import { isShownInView, labelMinDimension, shapeOf, shouldDrawLabel, type FootprintShapes } from "../geometry/footprints";
import { boardToScreen, visibleBoardRect, type CanvasSize, type CanvasViewState } from "../geometry/viewTransform";
import { composeFootprints, type FootprintBlit, type LayerFrame } from "./footprintLayer";
import { compactSprite, createPixelLayer, type PixelLayer, type RasterSprite } from "./spriteRaster";

type Context2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

export const GRID_COLOR = "#f3f4f6";
export const GRID_STEP_PX = 50;
export const OUTLINE_COLOR = "#34a853";
/** Footprints are bitmaps at this zoom and below, vector paths above it. */
export const SPRITE_ZOOM_LIMIT = 12;
export const SPRITE_PX_PER_MM = 10;
const SPRITE_MARGIN_MM = 0.5;
const CULL_MARGIN_MM = 10;

export interface FootprintSprite {
  originX: number;
  originY: number;
  scale: number;
  /** The loops drawn: a part whose loops are not these any more gets a new sprite. */
  loops: FootprintLoops;
  /** The sprite's pixels, read back once, for the pixel-buffer pass. */
  raster: RasterSprite | null;
}

/** Sprites by part id, fill and stroke; `null` remembers nothing (no 2D context). */
export type SpriteCache = Map<string, FootprintSprite>;

export type CanvasFactory = (width: number, height: number) => HTMLCanvasElement | OffscreenCanvas;

/** Adds one footprint loop to the current path in local millimetres, y up. */
function traceFootprintLoop(ctx: Context2D, loop: readonly LoopPoint[]): void {
  const circle = findCircleLoop(loop);
  if (circle) {
    ctx.moveTo(circle.centerX + circle.radius, circle.centerY);
    ctx.arc(circle.centerX, circle.centerY, circle.radius, 0, Math.PI * 2);
    return;
  }
  ctx.moveTo(loop[0].x, loop[0].y);
  for (let i = 1; i < loop.length; i++) {
    const p = loop[i];
    const segment = resolveContourSegment(loop[i - 1], p);
    if (segment.kind !== "arc") {
      ctx.lineTo(p.x, p.y);
      continue;
    }
    const prev = loop[i - 1];
    const start = Math.atan2(prev.y - segment.centerY, prev.x - segment.centerX);
    const end = Math.atan2(p.y - segment.centerY, p.x - segment.centerX);
    // In this y-up frame a positive (counter-clockwise) angle is the canvas's clockwise direction.
    ctx.arc(segment.centerX, segment.centerY, segment.radius, start, end, segment.sweepDeg < 0);
  }
  ctx.closePath();
}

/** Fills (and strokes unless "transparent") each loop on its own path; inner loops paint over. */
export function drawFootprintLoops(ctx: Context2D, loops: FootprintLoops, fill: string, stroke: string, scale: number): void {
  ctx.fillStyle = fill;
  ctx.strokeStyle = stroke;
  ctx.lineWidth = 1 / scale;
  ctx.scale(scale, scale);
  ctx.scale(1, -1);
  for (const loop of loops) {
    if (loop.length === 0) continue;
    ctx.beginPath();
    traceFootprintLoop(ctx, loop);
    ctx.fill();
    if (stroke !== "transparent") ctx.stroke();
  }
}

export function defaultCanvasFactory(width: number, height: number): HTMLCanvasElement | OffscreenCanvas {
  if (typeof document !== "undefined") {
    const c = document.createElement("canvas");
    c.width = width;
    c.height = height;
    return c;
  }
  return new OffscreenCanvas(width, height);
}

/** One sprite to make: the part's loops in one fill and stroke. */
interface SpriteRequest {
  key: string;
  fill: string;
  stroke: string;
  loops: FootprintLoops;
}

/** Where a sprite's pixels go: its size, and the part origin within it. */
interface SpriteLayout {
  width: number;
  height: number;
  originX: number;
  originY: number;
}

const spriteKey = (partId: string, fill: string, stroke: string) => `${partId}_${fill}_${stroke}`;

/** The part drawn at 10 px/mm with a 0.5 mm margin around it and its origin. */
function spriteLayout(loops: FootprintLoops): SpriteLayout {
  let b = loopBounds(loops);
  if (!boundsAreFinite(b)) b = { minX: -1, minY: -1, maxX: 1, maxY: 1 };
  const u = Math.min(b.minX, 0) - SPRITE_MARGIN_MM;
  const t = Math.max(b.maxY, 0) + SPRITE_MARGIN_MM;
  const width = Math.max(Math.ceil((Math.max(b.maxX, 0) + SPRITE_MARGIN_MM - u) * SPRITE_PX_PER_MM), 2);
  const height = Math.max(Math.ceil((t - (Math.min(b.minY, 0) - SPRITE_MARGIN_MM)) * SPRITE_PX_PER_MM), 2);
  return { width, height, originX: -SPRITE_PX_PER_MM * u, originY: SPRITE_PX_PER_MM * t };
}

/** Draws one sprite with its top-left corner at (x, y) of the context, clipped to its own box. */
function paintSprite(ctx: Context2D, request: SpriteRequest, layout: SpriteLayout, x: number, y: number): void {
  ctx.save();
  ctx.beginPath();
  ctx.rect(x, y, layout.width, layout.height);
  ctx.clip();
  ctx.translate(x + layout.originX, y + layout.originY);
  drawFootprintLoops(ctx, request.loops, request.fill, request.stroke, SPRITE_PX_PER_MM);
  ctx.restore();
}

/** The sprite's pixels within a read-back image whose rows are `stride` pixels long, copied out. */
function rasterIn(data: Uint8ClampedArray, stride: number, x: number, y: number, layout: SpriteLayout): RasterSprite {
  return compactSprite(data, stride, { x, y, ...layout });
}

/**
 * Gives up a canvas's pixel buffer at once. The sprites keep copies of their pixels, and a
 * sheet's buffer (16 MB at most) would otherwise stay until the collector finds the canvas, which
 * the script heap's own size does not hurry.
 */
function releaseCanvas(canvas: HTMLCanvasElement | OffscreenCanvas): void {
  canvas.width = 0;
  canvas.height = 0;
}

function storeSprite(cache: SpriteCache, request: SpriteRequest, layout: SpriteLayout, raster: RasterSprite | null): FootprintSprite {
  const { key, loops } = request;
  const sprite: FootprintSprite = { originX: layout.originX, originY: layout.originY, scale: SPRITE_PX_PER_MM, loops, raster };
  cache.set(key, sprite);
  return sprite;
}

/** One sprite on a canvas of its own. */
function makeSprite(cache: SpriteCache, request: SpriteRequest, createCanvas: CanvasFactory): FootprintSprite | null {
  const layout = spriteLayout(request.loops);
  const canvas = createCanvas(layout.width, layout.height);
  const ctx = canvas.getContext("2d") as Context2D | null;
  if (!ctx) return null;
  paintSprite(ctx, request, layout, 0, 0);
  const data = readPixels(ctx, layout.width, layout.height);
  releaseCanvas(canvas);
  return storeSprite(cache, request, layout, data && rasterIn(data, layout.width, 0, 0, layout));
}

/** The context's pixels, or nothing where they cannot be read back (the sprite is then drawn as a path). */
function readPixels(ctx: Context2D, width: number, height: number): Uint8ClampedArray | null {
  try {
    return ctx.getImageData(0, 0, width, height).data;
  } catch {
    return null;
  }
}

/** The cached sprite for these loops, if any. */
function cachedSprite(cache: SpriteCache, key: string, loops: FootprintLoops): FootprintSprite | undefined {
  const sprite = cache.get(key);
  return sprite && sprite.loops === loops ? sprite : undefined;
}

/** The part's sprite; made on a canvas of its own when it is not cached yet (or drawn from other loops). */
export function getFootprintSprite(
  cache: SpriteCache,
  partId: string,
  fill: string,
  stroke: string,
  loops: FootprintLoops,
  createCanvas: CanvasFactory = defaultCanvasFactory,
): FootprintSprite | null {
  const key = spriteKey(partId, fill, stroke);
  return cachedSprite(cache, key, loops) ?? makeSprite(cache, { key, fill, stroke, loops }, createCanvas);
}

/**
 * Sheets that hold many sprites side by side, so a board's first draw reads pixels back a few
 * times rather than once per part. One canvas serves every sheet of a draw; at 8 MB it is a small
 * share of the page's memory while the sprites are made.
 */
const SHEET_WIDTH = 2048;
const SHEET_MAX_HEIGHT = 1024;

/**
 * Makes the sprites of `requests` on shared sheets, row by row, each sheet read back once: a
 * board with hundreds of parts would otherwise make and read back a canvas per part. Each sprite is
 * clipped to its own box at a whole-pixel offset, so its pixels are the ones a canvas of its
 * own would hold. A sprite too wide for a sheet gets a canvas of its own.
 */
function makeSprites(cache: SpriteCache, requests: readonly SpriteRequest[], createCanvas: CanvasFactory): void {
  let sheet: { request: SpriteRequest; layout: SpriteLayout; x: number; y: number }[] = [];
  let x = 0;
  let y = 0;
  let rowHeight = 0;
  let canvas: HTMLCanvasElement | OffscreenCanvas | null = null;
  let ctx: Context2D | null = null;
  const flush = () => {
    if (sheet.length === 0) return;
    const height = y + rowHeight;
    const placed = sheet;
    sheet = [];
    x = y = rowHeight = 0;
    // The first sheet is the tallest but for a sprite taller than every one before it.
    if (!canvas || canvas.height < height) {
      if (canvas) releaseCanvas(canvas);
      canvas = createCanvas(SHEET_WIDTH, height);
      ctx = canvas.getContext("2d") as Context2D | null;
    } else if (ctx) {
      ctx.clearRect(0, 0, SHEET_WIDTH, height);
    }
    if (!ctx) return;
    for (const s of placed) paintSprite(ctx, s.request, s.layout, s.x, s.y);
    const data = readPixels(ctx, SHEET_WIDTH, height);
    for (const s of placed) storeSprite(cache, s.request, s.layout, data && rasterIn(data, SHEET_WIDTH, s.x, s.y, s.layout));
  };
  // Taller sprites first, so each row wastes little height.
  const laidOut = requests.map((request) => ({ request, layout: spriteLayout(request.loops) }));
  laidOut.sort((a, b) => b.layout.height - a.layout.height);
  for (const { request, layout } of laidOut) {
    if (layout.width > SHEET_WIDTH || layout.height > SHEET_MAX_HEIGHT) {
      makeSprite(cache, request, createCanvas);
      continue;
    }
    if (x + layout.width > SHEET_WIDTH) {
      x = 0;
      y += rowHeight;
      rowHeight = 0;
    }
    if (y + layout.height > SHEET_MAX_HEIGHT) flush();
    sheet.push({ request, layout, x, y });
    x += layout.width;
    rowHeight = Math.max(rowHeight, layout.height);
  }
  flush();
  if (canvas) releaseCanvas(canvas);
}

function drawGrid(ctx: Context2D, size: CanvasSize): void {
  ctx.strokeStyle = GRID_COLOR;
  ctx.lineWidth = 1;
  ctx.beginPath();
  for (let x = 0; x <= size.width; x += GRID_STEP_PX) {
    ctx.moveTo(x, 0);
    ctx.lineTo(x, size.height);
  }
  for (let y = 0; y <= size.height; y += GRID_STEP_PX) {
    ctx.moveTo(0, y);
    ctx.lineTo(size.width, y);
  }
  ctx.stroke();
}

function drawOutline(ctx: Context2D, loops: readonly (readonly LoopPoint[])[], view: CanvasViewState, size: CanvasSize): void {
  ctx.strokeStyle = OUTLINE_COLOR;
  ctx.lineWidth = 2;
  for (const loop of loops) {
    if (loop.length === 0) continue;
    ctx.beginPath();
    const circle = findCircleLoop(loop);
    if (circle) {
      const c = boardToScreen(view, size, circle.centerX, circle.centerY);
      ctx.arc(c.x, c.y, circle.radius * view.zoom, 0, Math.PI * 2);
      ctx.stroke();
      continue;
    }
    const first = boardToScreen(view, size, loop[0].x, loop[0].y);
    ctx.moveTo(first.x, first.y);
    for (let i = 1; i < loop.length; i++) {
      const prev = loop[i - 1];
      const p = loop[i];
      const end = boardToScreen(view, size, p.x, p.y);
      const angle = contourAngle(p);
      const segment = isStraightAngle(angle) ? null : resolveContourSegment(prev, p);
      const computed = segment?.kind === "arc" ? computeIdfArcCenter(prev.x, prev.y, p.x, p.y, angle) : undefined;
      if (!segment || segment.kind !== "arc" || !computed) {
        ctx.lineTo(end.x, end.y);
        continue;
      }
      // The radius always comes from the chord and the angle; the centre may be explicit.
      const c = boardToScreen(view, size, segment.centerX, segment.centerY);
      const start = -Math.atan2(prev.y - segment.centerY, prev.x - segment.centerX);
      const stop = -Math.atan2(p.y - segment.centerY, p.x - segment.centerX);
      ctx.arc(c.x, c.y, computed.radius * view.zoom, start, stop, angle > 0);
    }
    ctx.closePath();
    ctx.stroke();
  }
}

function drawHoles(ctx: Context2D, holes: readonly { x: number; y: number; dia: number }[], view: CanvasViewState, size: CanvasSize): void {
  ctx.fillStyle = "rgba(0,0,0,0.1)";
  ctx.strokeStyle = "#94a3b8";
  ctx.lineWidth = 1;
  for (const h of holes) {
    const r = (h.dia * view.zoom) / 2;
    if (!(r >= 0)) continue;
    const s = boardToScreen(view, size, h.x, h.y);
    ctx.beginPath();
    ctx.arc(s.x, s.y, r, 0, Math.PI * 2);
    ctx.fill();
    ctx.stroke();
  }
}

export interface BoardScene {
  components: readonly ResolvedComponent[];
  shapes: FootprintShapes;
  outline: readonly (readonly LoopPoint[])[];
  holes: readonly { x: number; y: number; dia: number }[];
  selected: ReadonlySet<string>;
  sideFilter: ViewSideFilter;
  sourceFormat: string | undefined;
  fill: FillContext;
}

/** What the draw pass keeps between frames: the sprites and the pixel buffer of the footprints. */
export interface DrawCaches {
  sprites: SpriteCache;
  layer: PixelLayer | null;
  /** What `layer` holds, so that the next draw redraws only what changed, and the frame before. */
  frame?: LayerFrame | null;
  spareFrame?: LayerFrame | null;
  /** Per instance, what its draw needs that changes with the instance only (an edit replaces it). */
  instances?: WeakMap<ResolvedComponent["instance"], InstanceDraw>;
  /**
   * The view and size of the last draw when the canvas shows `layer` and nothing painted over it
   * but the background and labels (no fallback squares): a selection change may then redraw it
   * in part (selectionDraw.ts).
   */
  layered?: { view: CanvasViewState; size: CanvasSize } | null;
  /** Where such a redraw paints before its boxes are copied to the canvas. */
  scratch?: HTMLCanvasElement | OffscreenCanvas | null;
}

export function createDrawCaches(sprites: SpriteCache = new Map()): DrawCaches {
  return { sprites, layer: null, frame: null, spareFrame: null, instances: new WeakMap(), layered: null };
}

/**
 * An instance's side and turn on the canvas, and the sprite it took last with the fill, stroke
 * and loops it was taken for: a board of thousands of parts would otherwise build and look up a
 * string key per part on every draw.
 */
interface InstanceDraw {
  sourceFormat: string | undefined;
  mirror: number;
  cos: number;
  sin: number;
  sprite: FootprintSprite | null;
  fill: string;
  stroke: string;
  loops: FootprintLoops | null;
}

function instanceDraw(caches: DrawCaches, i: ResolvedComponent["instance"], sourceFormat: string | undefined): InstanceDraw {
  let known = caches.instances?.get(i);
  if (known && known.sourceFormat === sourceFormat) return known;
  const theta = footprintCanvasRotationRad(i.rotation, sourceFormat);
  const mirror = isTopBoardSide(i.side) ? 1 : -1;
  known = { sourceFormat, mirror, cos: Math.cos(theta), sin: Math.sin(theta), sprite: null, fill: "", stroke: "", loops: null };
  caches.instances?.set(i, known);
  return known;
}

/** Sprites kept beyond this many per drawn footprint (and a floor) are dropped and made anew. */
const SPRITE_CACHE_FACTOR = 4;
const SPRITE_CACHE_FLOOR = 4096;

/** A component being drawn: its record, its place on the canvas and its colours. */
export interface DrawnComponent {
  c: ResolvedComponent;
  /** The component's place in the scene's list. */
  index: number;
  selected: boolean;
  fill: string;
  stroke: string;
  sx: number;
  sy: number;
  /** Mirror (−1 for the bottom side) times cos and sin of the canvas rotation. */
  mirror: number;
  cos: number;
  sin: number;
  memo: InstanceDraw;
}

/** The scene's component at `index` as this view draws it, or null where it is not drawn. */
export function placedComponent(
  scene: BoardScene,
  index: number,
  view: CanvasViewState,
  size: CanvasSize,
  caches: DrawCaches,
  rect = visibleBoardRect(view, size, CULL_MARGIN_MM),
): DrawnComponent | null {
  const c = scene.components[index];
  const i = c.instance;
  if (i.x < rect.minX || i.x > rect.maxX || i.y < rect.minY || i.y > rect.maxY) return null;
  if (!isShownInView(c, scene.sideFilter)) return null;
  const selected = scene.selected.has(i.refDes);
  const memo = instanceDraw(caches, i, scene.sourceFormat);
  return {
    c,
    index,
    selected,
    fill: selected ? SELECTED_COLOR : componentFill(c, scene.fill),
    stroke: selected ? "#000" : "transparent",
    sx: size.width / 2 + (i.x - view.cx) * view.zoom,
    sy: size.height / 2 - (i.y - view.cy) * view.zoom,
    mirror: memo.mirror,
    cos: memo.cos,
    sin: memo.sin,
    memo,
  };
}

function drawnComponents(scene: BoardScene, view: CanvasViewState, size: CanvasSize, caches: DrawCaches): DrawnComponent[] {
  const drawn: DrawnComponent[] = [];
  const rect = visibleBoardRect(view, size, CULL_MARGIN_MM);
  for (let index = 0; index < scene.components.length; index++) {
    const p = placedComponent(scene, index, view, size, caches, rect);
    if (p) drawn.push(p);
  }
  return drawn;
}

/** Whether the component's reference designator is drawn on it, at this zoom. */
export function hasLabel(c: ResolvedComponent, selected: boolean, scene: BoardScene, zoom: number): boolean {
  if (zoom <= 3) return false;
  const shape = scene.shapes.get(c.instance.partId) ?? shapeOf(scene.shapes, c);
  return shouldDrawLabel(selected, zoom, labelMinDimension(c, shape));
}

/** The component's label, centred at (sx, sy); the font is set by `setLabelFont`. */
export function drawLabel(ctx: CanvasRenderingContext2D, p: Pick<DrawnComponent, "c" | "selected" | "sx" | "sy">, scene: BoardScene, zoom: number): void {
  if (!hasLabel(p.c, p.selected, scene, zoom)) return;
  ctx.fillStyle = p.selected ? "#111827" : "#000";
  ctx.fillText(p.c.instance.refDes, p.sx, p.sy);
}

export function setLabelFont(ctx: CanvasRenderingContext2D): void {
  ctx.font = "10px sans-serif";
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
}

/**
 * Draws the whole board at the view's pan and zoom: grid, outline, holes, then every shown
 * component in list order (later ones over earlier ones) with its label.
 */
export function drawBoard(
  ctx: CanvasRenderingContext2D,
  scene: BoardScene,
  view: CanvasViewState,
  size: CanvasSize,
  caches: DrawCaches,
  createCanvas: CanvasFactory = defaultCanvasFactory,
): void {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalCompositeOperation = "source-over";
  const zoom = view.zoom;
  caches.layered = null;
  if (zoom > SPRITE_ZOOM_LIMIT) {
    ctx.clearRect(0, 0, size.width, size.height);
    drawBackground(ctx, scene, view, size);
    setLabelFont(ctx);
    for (const p of drawnComponents(scene, view, size, caches)) {
      const shape = scene.shapes.get(p.c.instance.partId) ?? shapeOf(scene.shapes, p.c);
      // translate, mirror a bottom part, then rotate, as one matrix.
      ctx.setTransform(p.mirror * p.cos, p.sin, -p.mirror * p.sin, p.cos, p.sx, p.sy);
      drawFootprintLoops(ctx, shape.loops, p.fill, p.stroke, zoom);
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      drawLabel(ctx, p, scene, zoom);
    }
    return;
  }

  // Zoomed out: footprints go into one pixel buffer, which then replaces the canvas; the grid,
  // outline and holes are painted behind it, the labels over it.
  const placements = drawnComponents(scene, view, size, caches);
  // Edited parts and heat-map colours leave sprites behind; past a bound they are all made anew.
  if (caches.sprites.size > SPRITE_CACHE_FACTOR * placements.length + SPRITE_CACHE_FLOOR) caches.sprites.clear();
  if (scene.components.length === 0) {
    // No parts (Home before a board, a board without any): the buffer would be clear, so the
    // canvas is cleared instead, the same pixels without a buffer of the canvas's size.
    caches.layer = null;
    caches.frame = caches.spareFrame = null;
    ctx.clearRect(0, 0, size.width, size.height);
    ctx.globalCompositeOperation = "destination-over";
    drawBackground(ctx, scene, view, size, true);
    ctx.globalCompositeOperation = "source-over";
    return;
  }
  let layer = caches.layer;
  if (!layer || layer.width !== size.width || layer.height !== size.height) {
    layer = createPixelLayer(size.width, size.height, ctx.createImageData(size.width, size.height));
    caches.layer = layer;
    caches.frame = caches.spareFrame = null;
  }
  const k = zoom / SPRITE_PX_PER_MM;
  // The sprites this draw lacks (a new board's first draw lacks them all) are made together.
  const missing = new Map<string, SpriteRequest>();
  for (const p of placements) {
    const shape = scene.shapes.get(p.c.instance.partId) ?? shapeOf(scene.shapes, p.c);
    if (takenSprite(p, shape.loops)) continue;
    const key = spriteKey(p.c.instance.partId, p.fill, p.stroke);
    if (missing.has(key) || cachedSprite(caches.sprites, key, shape.loops)) continue;
    missing.set(key, { key, fill: p.fill, stroke: p.stroke, loops: shape.loops });
  }
  if (missing.size > 0) makeSprites(caches.sprites, [...missing.values()], createCanvas);
  const labelled: DrawnComponent[] = [];
  const fallbacks: DrawnComponent[] = [];
  const blits: FootprintBlit[] = [];
  for (const p of placements) {
    const sprite = componentSprite(p, scene, caches, createCanvas);
    if (sprite?.raster) {
      blits.push(footprintBlit(p, sprite.raster, k));
    } else {
      fallbacks.push(p);
    }
    if (zoom > 3) labelled.push(p);
  }
  const previous = caches.frame ?? null;
  caches.frame = composeFootprints(layer, previous, scene.components.length, blits, caches.spareFrame ?? null);
  caches.spareFrame = previous;
  ctx.putImageData(layer.image!, 0, 0);
  for (const p of fallbacks) {
    // No sprite could be made: a square 2 mm wide in the fill colour.
    ctx.setTransform(p.mirror * p.cos, p.sin, -p.mirror * p.sin, p.cos, p.sx, p.sy);
    ctx.fillStyle = p.fill;
    ctx.fillRect(-zoom, -zoom, 2 * zoom, 2 * zoom);
  }
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalCompositeOperation = "destination-over";
  drawBackground(ctx, scene, view, size, true);
  ctx.globalCompositeOperation = "source-over";
  setLabelFont(ctx);
  for (const p of labelled) drawLabel(ctx, p, scene, zoom);
  if (fallbacks.length === 0) caches.layered = { view, size };
}

/** Where the component's sprite goes in the pixel buffer: its map from sprite to canvas pixels. */
export function footprintBlit(p: DrawnComponent, raster: RasterSprite, k: number): FootprintBlit {
  const { index, mirror, cos, sin } = p;
  return { index, raster, a: mirror * cos * k, b: sin * k, c: -mirror * sin * k, d: cos * k, e: p.sx, f: p.sy };
}

/** The component's sprite for its colours, kept on its instance as the full draw keeps it. */
export function componentSprite(p: DrawnComponent, scene: BoardScene, caches: DrawCaches, createCanvas: CanvasFactory = defaultCanvasFactory): FootprintSprite | null {
  const shape = scene.shapes.get(p.c.instance.partId) ?? shapeOf(scene.shapes, p.c);
  const taken = takenSprite(p, shape.loops);
  if (taken) return taken;
  const sprite = getFootprintSprite(caches.sprites, p.c.instance.partId, p.fill, p.stroke, shape.loops, createCanvas);
  Object.assign(p.memo, { sprite, fill: p.fill, stroke: p.stroke, loops: shape.loops });
  return sprite;
}

/** The sprite this instance took last, when it was taken for the same fill, stroke and loops. */
function takenSprite(p: DrawnComponent, loops: FootprintLoops): FootprintSprite | null {
  const m = p.memo;
  return m.sprite && m.loops === loops && m.fill === p.fill && m.stroke === p.stroke ? m.sprite : null;
}

/**
 * Grid, outline and holes; `behind` paints them in reverse order under what is already there.
 * `holes` may leave out holes that lie wholly outside the clip.
 */
export function drawBackground(
  ctx: CanvasRenderingContext2D,
  scene: BoardScene,
  view: CanvasViewState,
  size: CanvasSize,
  behind = false,
  holes: BoardScene["holes"] = scene.holes,
): void {
  const steps = [
    () => drawGrid(ctx, size),
    () => {
      if (scene.outline.length > 0) drawOutline(ctx, scene.outline, view, size);
    },
    () => drawHoles(ctx, holes, view, size),
  ];
  for (const step of behind ? steps.reverse() : steps) step();
}
