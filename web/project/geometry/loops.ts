// Loop geometry shared by the 2D and 3D views: full circles, arc segments, bounds and
// containment of outline and footprint loops. Pure; no canvas, React or three.js.
import { contourAngle, isFullCircleAngle, isStraightAngle, resolveContourSegment, type ContourPoint } from "@/project/contour";

export type LoopPoint = ContourPoint;

export interface CircleLoop {
  centerX: number;
  centerY: number;
  radius: number;
}

export interface Bounds {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

export function emptyBounds(): Bounds {
  return { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
}

export function boundsAreFinite(b: Bounds): boolean {
  return Number.isFinite(b.minX) && Number.isFinite(b.minY) && Number.isFinite(b.maxX) && Number.isFinite(b.maxY);
}

function addPoint(b: Bounds, x: number, y: number): void {
  if (x < b.minX) b.minX = x;
  if (x > b.maxX) b.maxX = x;
  if (y < b.minY) b.minY = y;
  if (y > b.maxY) b.maxY = y;
}

function addCircle(b: Bounds, cx: number, cy: number, r: number): void {
  addPoint(b, cx - r, cy - r);
  addPoint(b, cx + r, cy + r);
}

/** A loop with a full-circle point after its first point is that one circle; its other points are ignored. */
export function findCircleLoop(loop: readonly LoopPoint[]): CircleLoop | null {
  for (let i = 1; i < loop.length; i++) {
    if (isFullCircleAngle(contourAngle(loop[i]))) {
      const c = loop[i - 1];
      return { centerX: c.x, centerY: c.y, radius: Math.hypot(loop[i].x - c.x, loop[i].y - c.y) };
    }
  }
  return null;
}

/** The axis-aligned box of the loops; arcs add the box of their whole circle. */
export function loopBounds(loops: readonly (readonly LoopPoint[])[]): Bounds {
  const b = emptyBounds();
  for (const loop of loops) {
    const circle = findCircleLoop(loop);
    if (circle) {
      addCircle(b, circle.centerX, circle.centerY, circle.radius);
      continue;
    }
    for (let i = 0; i < loop.length; i++) {
      const p = loop[i];
      addPoint(b, p.x, p.y);
      if (i === 0) continue;
      const segment = resolveContourSegment(loop[i - 1], p);
      if (segment.kind === "arc") addCircle(b, segment.centerX, segment.centerY, segment.radius);
    }
  }
  return b;
}

/** Width and height of the bounds, each not below 0 (NaN when not finite). */
export function boundsSize(b: Bounds): { width: number; height: number } {
  if (!boundsAreFinite(b)) return { width: NaN, height: NaN };
  return { width: Math.max(0, b.maxX - b.minX), height: Math.max(0, b.maxY - b.minY) };
}

/** A loop drawn only by arcs: it holds a full circle, or every segment after the first point is an arc. */
export function isArcOnlyLoop(loop: readonly LoopPoint[]): boolean {
  if (findCircleLoop(loop)) return true;
  if (loop.length < 2) return false;
  for (let i = 1; i < loop.length; i++) {
    if (isStraightAngle(contourAngle(loop[i]))) return false;
  }
  return true;
}

/** Even-odd ray test over the loop's points; arcs count as their chords. */
export function pointInPolygon(x: number, y: number, loop: readonly LoopPoint[]): boolean {
  let inside = false;
  for (let i = 0, j = loop.length - 1; i < loop.length; j = i++) {
    const a = loop[i];
    const b = loop[j];
    if (a.y > y !== b.y > y) {
      const height = b.y - a.y;
      const crossX = ((b.x - a.x) * (y - a.y)) / (height === 0 ? 1e-12 : height) + a.x;
      if (x < crossX) inside = !inside;
    }
  }
  return inside;
}

/** Whether a local point lies in the loop, as a click on a footprint tests it. */
export function loopContainsPoint(loop: readonly LoopPoint[], x: number, y: number): boolean {
  if (loop.length === 0) return false;
  const circle = findCircleLoop(loop);
  if (circle) return Math.hypot(x - circle.centerX, y - circle.centerY) <= circle.radius;
  if (isArcOnlyLoop(loop)) {
    const b = loopBounds([loop]);
    return x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY;
  }
  return pointInPolygon(x, y, loop);
}
