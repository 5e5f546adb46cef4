// IDF 3.0 loop directions: the first loop of an outline runs counter-clockwise, every later
// loop (a cut-out) clockwise. Layout tools write ODB++ profiles clockwise, so the writer turns
// each loop into the direction its place asks for.
import { contourAngle, isFullCircleAngle, type ContourPoint } from "@/project/contour";
import { circlePointIndex, signedLoopArea } from "@/project/geometry/loops";

export interface IdfLoopPoint extends ContourPoint {
  largeArc?: boolean;
}

/**
 * The loop run the other way. A segment's angle (and its arc centre) belongs to the point it
 * ends on, so each moves to the segment's new end point and changes sign; a circle keeps its
 * centre first and changes its angle's sign.
 */
export function reverseIdfLoop<P extends IdfLoopPoint>(loop: readonly P[]): P[] {
  if (circlePointIndex(loop) > 0) {
    return loop.map((p) => (isFullCircleAngle(contourAngle(p)) ? { ...p, angle: -contourAngle(p) } : p));
  }
  const n = loop.length;
  const out: P[] = [];
  for (let k = 0; k < n; k++) {
    const p = loop[n - 1 - k];
    // The segment that now ends at p is the one that ended at its successor before.
    const carrier = k === 0 ? undefined : loop[n - k];
    const { angle: _a, arcCenterX: _cx, arcCenterY: _cy, largeArc: _l, ...rest } = p;
    const q = { ...rest, angle: carrier === undefined ? 0 : -contourAngle(carrier) } as P;
    if (carrier?.arcCenterX !== undefined && carrier.arcCenterY !== undefined) {
      q.arcCenterX = carrier.arcCenterX;
      q.arcCenterY = carrier.arcCenterY;
    }
    if (carrier?.largeArc !== undefined) q.largeArc = carrier.largeArc;
    out.push(q);
  }
  return out;
}

/**
 * Closed loops (each ending on its first point, or a circle) in IDF's directions: the first
 * counter-clockwise, the others clockwise. A loop of no area is left as it is.
 */
export function orientIdfLoops<P extends IdfLoopPoint>(loops: readonly (readonly P[])[]): P[][] {
  return loops.map((loop, k) => {
    const area = signedLoopArea(loop);
    const wrong = k === 0 ? area < 0 : area > 0;
    return wrong ? reverseIdfLoop(loop) : [...loop];
  });
}
