// The one rule for the sweep of an ODB++ arc record (OC and the arcs of package outlines).
// In ODB++ the last field of an OC record is its direction: Y clockwise, N counter-clockwise.
// An OC whose end point equals its start is a full circle about its centre.

const DEG = 180 / Math.PI;
/** Start and end closer than this (in file units) are one point. */
export const COINCIDENT_EPS = 1e-6;

export interface XY {
  x: number;
  y: number;
}

export const coincide = (a: XY, b: XY, eps = COINCIDENT_EPS) => Math.abs(a.x - b.x) <= eps && Math.abs(a.y - b.y) <= eps;

/**
 * Signed sweep in degrees (counter-clockwise positive) of the arc from `start` to `end` about
 * `centre`. `clockwise` true or false gives that direction (a full turn when the two points
 * coincide); undefined takes the shorter way, in [-180, 180].
 */
export function arcSweepDeg(start: XY, end: XY, centre: XY, clockwise: boolean | undefined): number {
  if (clockwise !== undefined && coincide(start, end)) return clockwise ? -360 : 360;
  const a0 = Math.atan2(start.y - centre.y, start.x - centre.x) * DEG;
  const a1 = Math.atan2(end.y - centre.y, end.x - centre.x) * DEG;
  let d = a1 - a0;
  if (clockwise === undefined) {
    while (d > 180) d -= 360;
    while (d < -180) d += 360;
    return d;
  }
  if (clockwise) {
    while (d >= 0) d -= 360;
    while (d < -360) d += 360;
  } else {
    while (d <= 0) d += 360;
    while (d > 360) d -= 360;
  }
  return d;
}

/** The direction an OC flag or a CW/CCW word gives; undefined for anything else. */
export function arcDirection(flag: string | undefined, word: string | undefined): boolean | undefined {
  const f = flag?.toUpperCase();
  if (f === "Y") return true;
  if (f === "N") return false;
  const w = word?.toUpperCase();
  if (w === "CW" || w === "C") return true;
  if (w === "CCW" || w === "CC") return false;
  return undefined;
}
