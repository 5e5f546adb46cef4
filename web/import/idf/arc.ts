// Arc geometry of IDF loops: an arc is given by its end points and its included angle.

import type { IdfArcCenter } from "./types";

/** Below this magnitude an angle is a straight segment. */
export const IDF_ARC_MIN_ANGLE = 0.01;
/** From this magnitude on an angle is a full circle about the previous point. */
export const IDF_FULL_CIRCLE_ANGLE = 359.9;

/**
 * Centre and radius of the arc from (x1, y1) to (x2, y2) sweeping `angleDeg` (counter-clockwise
 * when positive). Nothing for straight segments, full circles and end points that coincide.
 */
export function computeIdfArcCenter(
  x1: number,
  y1: number,
  x2: number,
  y2: number,
  angleDeg: number,
): IdfArcCenter | undefined {
  const magnitude = Math.abs(angleDeg);
  if (!(magnitude >= IDF_ARC_MIN_ANGLE) || magnitude >= IDF_FULL_CIRCLE_ANGLE) return undefined;
  const dx = x2 - x1;
  const dy = y2 - y1;
  const chord = Math.hypot(dx, dy);
  if (!(chord >= 0.001)) return undefined;
  const radius = Math.abs(chord / (2 * Math.sin((angleDeg * Math.PI) / 360)));
  const h = Math.sqrt(Math.max(0, radius * radius - (chord / 2) * (chord / 2)));
  // The centre lies left of the chord for counter-clockwise sweeps up to a half turn, right of it
  // for clockwise ones, and the other way round past a half turn.
  const side = angleDeg > 0 ? (angleDeg > 180 ? -1 : 1) : magnitude > 180 ? 1 : -1;
  return {
    cx: (x1 + x2) / 2 - (dy / chord) * h * side,
    cy: (y1 + y2) / 2 + (dx / chord) * h * side,
    radius,
  };
}
