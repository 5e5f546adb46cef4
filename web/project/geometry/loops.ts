// Loop geometry shared by the views and the writers: full circles, arc segments, bounds, area,
// hull and containment of outline and footprint loops. Pure; no canvas, React or three.js.
import { contourAngle, isFullCircleAngle, isStraightAngle, resolveContourSegment, type ContourPoint } from "@/project/contour";

import { convexHull, pointInPolygon, polygonSignedArea, type PlanarPoint } from "./polygon";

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

/** Where the loop's first full-circle point after its first point is, else -1. */
export function circlePointIndex(loop: readonly LoopPoint[]): number {
  for (let i = 1; i < loop.length; i++) if (isFullCircleAngle(contourAngle(loop[i]))) return i;
  return -1;
}

/** A loop with a full-circle point after its first point is that one circle; its other points are ignored. */
export function findCircleLoop(loop: readonly LoopPoint[]): CircleLoop | null {
  const i = circlePointIndex(loop);
  if (i < 0) return null;
  const c = loop[i - 1];
  return { centerX: c.x, centerY: c.y, radius: Math.hypot(loop[i].x - c.x, loop[i].y - c.y) };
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

/**
 * The loop's area, positive when it runs counter-clockwise: the polygon of its points plus, for
 * each arc, the segment between its chord and its curve; a full circle by its angle's sign. The
 * closing segment back to the first point is straight.
 */
export function signedLoopArea(loop: readonly LoopPoint[]): number {
  const circle = circlePointIndex(loop);
  if (circle > 0) {
    const c = loop[circle - 1];
    const r = Math.hypot(loop[circle].x - c.x, loop[circle].y - c.y);
    return Math.sign(contourAngle(loop[circle])) * Math.PI * r * r;
  }
  let bulges = 0;
  for (let i = 1; i < loop.length; i++) {
    const segment = resolveContourSegment(loop[i - 1], loop[i]);
    if (segment.kind !== "arc") continue;
    const sweep = (segment.sweepDeg * Math.PI) / 180;
    bulges += ((segment.radius * segment.radius) / 2) * (sweep - Math.sin(sweep));
  }
  return polygonSignedArea(loop) + bulges;
}

// Arcs are followed in steps of at most this many degrees for the hull; their extremes along x
// and y are added exactly, so the hull's extent is the loops' own.
const HULL_ARC_STEP_DEG = 2;

function addArcPoints(out: PlanarPoint[], cx: number, cy: number, r: number, startRad: number, sweepRad: number): void {
  const steps = Math.max(1, Math.ceil(Math.abs(sweepRad) / ((HULL_ARC_STEP_DEG * Math.PI) / 180)));
  for (let k = 1; k < steps; k++) {
    const a = startRad + (sweepRad * k) / steps;
    out.push({ x: cx + r * Math.cos(a), y: cy + r * Math.sin(a) });
  }
  // The quarter-turn directions the sweep passes through.
  const lo = Math.min(startRad, startRad + sweepRad);
  const hi = Math.max(startRad, startRad + sweepRad);
  for (let q = Math.ceil(lo / (Math.PI / 2)); q * (Math.PI / 2) <= hi; q++) {
    const a = q * (Math.PI / 2);
    out.push({ x: cx + r * Math.cos(a), y: cy + r * Math.sin(a) });
  }
}

/** Points on the loop's boundary that the hull of the boundary is built from. */
function addBoundaryPoints(loop: readonly LoopPoint[], out: PlanarPoint[]): void {
  const circle = findCircleLoop(loop);
  if (circle) {
    if (circle.radius > 0) addArcPoints(out, circle.centerX, circle.centerY, circle.radius, 0, 2 * Math.PI);
    return;
  }
  for (let i = 0; i < loop.length; i++) {
    const p = loop[i];
    out.push({ x: p.x, y: p.y });
    if (i === 0) continue;
    const segment = resolveContourSegment(loop[i - 1], p);
    if (segment.kind !== "arc") continue;
    const from = loop[i - 1];
    const start = Math.atan2(from.y - segment.centerY, from.x - segment.centerX);
    addArcPoints(out, segment.centerX, segment.centerY, segment.radius, start, (segment.sweepDeg * Math.PI) / 180);
  }
}

/**
 * The convex hull of the loops, arcs followed, counter-clockwise and open (its first point not
 * repeated), without collinear points; empty when the loops hold fewer than three finite points
 * off one line.
 */
export function convexHullOfLoops(loops: readonly (readonly LoopPoint[])[]): PlanarPoint[] {
  const points: PlanarPoint[] = [];
  for (const loop of loops) addBoundaryPoints(loop, points);
  const hull = convexHull(points.filter((p) => Number.isFinite(p.x) && Number.isFinite(p.y)));
  return hull.length >= 3 ? hull : [];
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
