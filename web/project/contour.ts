// How a contour reaches each point of an outline loop (board and footprint loops alike): by a
// straight segment, an arc, or a full circle about the previous point. One rule for every view
// and writer.
import { FULL_CIRCLE_LIMIT_DEG, MIN_ARC_CHORD_MM, STRAIGHT_SEGMENT_LIMIT_DEG } from "./constants";

export interface ContourPoint {
  x: number;
  y: number;
  angle?: number;
  arcCenterX?: number;
  arcCenterY?: number;
}

export interface ArcCenter {
  centerX: number;
  centerY: number;
  radius: number;
}

/** The centre of an IDF arc, as the outline readers store it on a point. */
export interface IdfArcCenter {
  cx: number;
  cy: number;
  radius: number;
}

export type ContourSegment =
  | { kind: "line" }
  | ({ kind: "arc"; sweepDeg: number } & ArcCenter)
  | ({ kind: "circle" } & ArcCenter);

/** The point's angle, 0 when absent or not a finite number. */
export function contourAngle(point: { angle?: number }): number {
  const angle = point.angle;
  return typeof angle === "number" && Number.isFinite(angle) ? angle : 0;
}

export function isStraightAngle(angle: number): boolean {
  return Math.abs(angle) < STRAIGHT_SEGMENT_LIMIT_DEG;
}

export function isFullCircleAngle(angle: number): boolean {
  return Math.abs(angle) >= FULL_CIRCLE_LIMIT_DEG;
}

/**
 * Centre and radius of the IDF arc from (x1, y1) to (x2, y2) that turns through `angleDeg`
 * (counter-clockwise positive). Nothing for a straight or full-circle angle, an angle that is not
 * a number, and a chord shorter than 0.001 mm. Arcs of up to half a turn have their centre on the
 * left of the chord for counter-clockwise arcs, on the right for clockwise ones; larger arcs on
 * the other side.
 */
export function computeIdfArcCenter(x1: number, y1: number, x2: number, y2: number, angleDeg: number): IdfArcCenter | undefined {
  if (!Number.isFinite(angleDeg) || isStraightAngle(angleDeg) || isFullCircleAngle(angleDeg)) return undefined;
  const dx = x2 - x1;
  const dy = y2 - y1;
  const chord = Math.hypot(dx, dy);
  if (!(chord >= MIN_ARC_CHORD_MM)) return undefined;
  const radius = Math.abs(chord / (2 * Math.sin((angleDeg * Math.PI) / 360)));
  const offset = Math.sqrt(Math.max(0, radius * radius - (chord / 2) * (chord / 2)));
  const left = (angleDeg > 0 && angleDeg <= 180) || angleDeg < -180 ? 1 : -1;
  return {
    cx: (x1 + x2) / 2 - (dy / chord) * offset * left,
    cy: (y1 + y2) / 2 + (dx / chord) * offset * left,
    radius,
  };
}

/** How the contour reaches `point` from `previous` (the loop's first point has no segment). */
export function resolveContourSegment(previous: ContourPoint, point: ContourPoint): ContourSegment {
  const angle = contourAngle(point);
  if (isStraightAngle(angle)) return { kind: "line" };
  if (isFullCircleAngle(angle)) {
    return {
      kind: "circle",
      centerX: previous.x,
      centerY: previous.y,
      radius: Math.hypot(point.x - previous.x, point.y - previous.y),
    };
  }
  const { arcCenterX, arcCenterY } = point;
  if (typeof arcCenterX === "number" && typeof arcCenterY === "number" &&
      Number.isFinite(arcCenterX) && Number.isFinite(arcCenterY)) {
    return {
      kind: "arc",
      sweepDeg: angle,
      centerX: arcCenterX,
      centerY: arcCenterY,
      radius: Math.hypot(previous.x - arcCenterX, previous.y - arcCenterY),
    };
  }
  const center = computeIdfArcCenter(previous.x, previous.y, point.x, point.y, angle);
  return center ? { kind: "arc", sweepDeg: angle, centerX: center.cx, centerY: center.cy, radius: center.radius } : { kind: "line" };
}
