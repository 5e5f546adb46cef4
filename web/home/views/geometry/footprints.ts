// Footprints on the 2D board: the loops drawn per part, where a component lies on screen, which
// component a point hits and which ones a dragged box takes. Pure.
import { boardToLocalOffset, isTopBoardSide, localToBoardOffset, resolveComponentPlanarSize } from "@/project/placement";
import { footprintLoopsOf, type FootprintLoops } from "@/project/geometry/footprintLoops";
import { boundsAreFinite, boundsSize, loopBounds, loopContainsPoint, type Bounds } from "@/project/geometry/loops";
import type { ResolvedComponent } from "@/project/types";

import type { ViewSideFilter } from "../../../project/viewTypes";
import { boardToScreen, clampZoom, type CanvasSize, type CanvasViewState } from "./viewTransform";

/** Per part: its loops and their local bounds, computed once per component list. */
export interface FootprintShape {
  loops: FootprintLoops;
  bounds: Bounds;
}

export type FootprintShapes = Map<string, FootprintShape>;

/** Shapes by part definition, kept across component lists so that an unchanged part keeps its shape. */
export type FootprintShapeMemo = WeakMap<ResolvedComponent["part"], FootprintShape>;

/**
 * The first component of each part id decides its loops. With `memo`, a part definition seen
 * before keeps its shape object (the 2D view's sprites are kept as long as the loops are the same).
 */
export function footprintLoopsByPart(components: readonly ResolvedComponent[], memo?: FootprintShapeMemo): FootprintShapes {
  const shapes: FootprintShapes = new Map();
  for (const c of components) {
    const id = c.instance.partId;
    if (shapes.has(id)) continue;
    let shape = memo?.get(c.part);
    if (!shape) {
      const loops = footprintLoopsOf(c.part);
      shape = { loops, bounds: loopBounds(loops) };
      memo?.set(c.part, shape);
    }
    shapes.set(id, shape);
  }
  return shapes;
}

export function shapeOf(shapes: FootprintShapes, c: ResolvedComponent): FootprintShape {
  let shape = shapes.get(c.instance.partId);
  if (!shape) {
    const loops = footprintLoopsOf(c.part);
    shape = { loops, bounds: loopBounds(loops) };
    shapes.set(c.instance.partId, shape);
  }
  return shape;
}

/** Hidden components and those of a side the filter hides take no part in drawing or picking. */
export function isShownInView(c: ResolvedComponent, sideFilter: ViewSideFilter): boolean {
  if (c.instance.visible === false) return false;
  if (sideFilter === "all") return true;
  return isTopBoardSide(c.instance.side) === (sideFilter === "top");
}

export function hitTestComponent(c: ResolvedComponent, shape: FootprintShape, x: number, y: number, sourceFormat: string | undefined): boolean {
  const i = c.instance;
  const local = boardToLocalOffset(x - i.x, y - i.y, i.rotation, i.side, sourceFormat);
  return shape.loops.some((loop) => loopContainsPoint(loop, local.x, local.y));
}

/** The last shown component in list order whose footprint holds the board point, or null. */
export function findTopmostComponentAt(
  components: readonly ResolvedComponent[],
  shapes: FootprintShapes,
  x: number,
  y: number,
  sideFilter: ViewSideFilter,
  sourceFormat: string | undefined,
): ResolvedComponent | null {
  for (let k = components.length - 1; k >= 0; k--) {
    const c = components[k];
    if (!isShownInView(c, sideFilter)) continue;
    if (hitTestComponent(c, shapes.get(c.instance.partId) ?? shapeOf(shapes, c), x, y, sourceFormat)) return c;
  }
  return null;
}

export interface ScreenRect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** The screen rectangle around the footprint's local box placed on the board; null without bounds. */
export function componentScreenBounds(
  c: ResolvedComponent,
  shape: FootprintShape,
  view: CanvasViewState,
  size: CanvasSize,
  sourceFormat: string | undefined,
): ScreenRect | null {
  const b = shape.bounds;
  if (!boundsAreFinite(b)) return null;
  const i = c.instance;
  const rect = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
  for (const [lx, ly] of [[b.minX, b.minY], [b.maxX, b.minY], [b.maxX, b.maxY], [b.minX, b.maxY]]) {
    const o = localToBoardOffset(lx, ly, i.rotation, i.side, sourceFormat);
    const s = boardToScreen(view, size, i.x + o.x, i.y + o.y);
    rect.left = Math.min(rect.left, s.x);
    rect.right = Math.max(rect.right, s.x);
    rect.top = Math.min(rect.top, s.y);
    rect.bottom = Math.max(rect.bottom, s.y);
  }
  return rect;
}

/**
 * The components a box dragged from (x1, y1) to (x2, y2) takes, in list order. Left to right
 * (or straight up or down) takes what the box encloses; right to left what it touches.
 */
export function selectInBox(
  components: readonly ResolvedComponent[],
  shapes: FootprintShapes,
  box: { x1: number; y1: number; x2: number; y2: number },
  view: CanvasViewState,
  size: CanvasSize,
  sideFilter: ViewSideFilter,
  sourceFormat: string | undefined,
): ResolvedComponent[] {
  const left = Math.min(box.x1, box.x2);
  const right = Math.max(box.x1, box.x2);
  const top = Math.min(box.y1, box.y2);
  const bottom = Math.max(box.y1, box.y2);
  const enclosing = box.x2 >= box.x1;
  const taken: ResolvedComponent[] = [];
  for (const c of components) {
    if (!isShownInView(c, sideFilter)) continue;
    const r = componentScreenBounds(c, shapes.get(c.instance.partId) ?? shapeOf(shapes, c), view, size, sourceFormat);
    if (!r) continue;
    const hit = enclosing
      ? r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom
      : r.right >= left && r.left <= right && r.bottom >= top && r.top <= bottom;
    if (hit) taken.push(c);
  }
  return taken;
}

/** The view centred on the component, its footprint (at least 1 mm) filling 30 % of the view. */
export function zoomToComponentView(c: ResolvedComponent, shape: FootprintShape, size: CanvasSize): CanvasViewState {
  const { width, height } = boundsSize(shape.bounds);
  const sx = Number.isFinite(width) ? Math.max(width, 1) : 1;
  const sy = Number.isFinite(height) ? Math.max(height, 1) : 1;
  const raw = (0.3 * Math.min(size.width, size.height)) / Math.max(sx, sy);
  return { cx: c.instance.x, cy: c.instance.y, zoom: clampZoom(Math.min(100, Math.max(5, raw))) };
}

/** The smaller footprint side in mm, which decides whether a label fits. */
export function labelMinDimension(c: ResolvedComponent, shape: FootprintShape): number {
  const { width, height } = boundsSize(shape.bounds);
  if (Number.isFinite(width) && Number.isFinite(height)) return Math.min(width, height);
  const planar = resolveComponentPlanarSize(c.part.lengthMm, c.part.widthMm);
  return Math.min(planar.lengthMm, planar.widthMm);
}

export function shouldDrawLabel(selected: boolean, zoom: number, minDimensionMm: number): boolean {
  if (selected && zoom > 3) return true;
  return zoom >= 6 && minDimensionMm * zoom >= 4;
}
