// One loop around every island of a package: IDF 3.0 gives a part a single outline loop, so a
// package drawn as islands that lie apart is written as their convex hull.
import { contourAngle, isFullCircleAngle, resolveContourSegment, type ContourPoint } from "@/project/contour";

interface PlanarPoint {
  x: number;
  y: number;
}

// Arcs are followed in steps of at most this many degrees; their extremes along x and y are
// added exactly, so the hull's extent is the islands' own.
const ARC_STEP_DEG = 2;

function arcPoints(out: PlanarPoint[], cx: number, cy: number, r: number, startRad: number, sweepRad: number): void {
  const steps = Math.max(1, Math.ceil(Math.abs(sweepRad) / ((ARC_STEP_DEG * Math.PI) / 180)));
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
function boundaryPoints(loop: readonly ContourPoint[], out: PlanarPoint[]): void {
  for (let i = 1; i < loop.length; i++) {
    if (!isFullCircleAngle(contourAngle(loop[i]))) continue;
    const c = loop[i - 1];
    const r = Math.hypot(loop[i].x - c.x, loop[i].y - c.y);
    if (r > 0) arcPoints(out, c.x, c.y, r, 0, 2 * Math.PI);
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
    arcPoints(out, segment.centerX, segment.centerY, segment.radius, start, (segment.sweepDeg * Math.PI) / 180);
  }
}

function cross(o: PlanarPoint, a: PlanarPoint, b: PlanarPoint): number {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

/**
 * The convex hull of the loops, counter-clockwise and open (its first point not repeated),
 * without collinear points; empty when the loops hold fewer than three points off one line.
 */
export function convexHullOfLoops(loops: readonly (readonly ContourPoint[])[]): PlanarPoint[] {
  const points: PlanarPoint[] = [];
  for (const loop of loops) boundaryPoints(loop, points);
  const finite = points.filter((p) => Number.isFinite(p.x) && Number.isFinite(p.y));
  finite.sort((a, b) => a.x - b.x || a.y - b.y);
  if (finite.length < 3) return [];
  // Andrew's monotone chain: the lower chain left to right, then the upper one back.
  const lower: PlanarPoint[] = [];
  for (const p of finite) {
    while (lower.length >= 2 && cross(lower[lower.length - 2], lower[lower.length - 1], p) <= 0) lower.pop();
    lower.push(p);
  }
  const upper: PlanarPoint[] = [];
  for (let i = finite.length - 1; i >= 0; i--) {
    const p = finite[i];
    while (upper.length >= 2 && cross(upper[upper.length - 2], upper[upper.length - 1], p) <= 0) upper.pop();
    upper.push(p);
  }
  const hull = [...lower.slice(0, -1), ...upper.slice(0, -1)];
  return hull.length >= 3 ? hull : [];
}
