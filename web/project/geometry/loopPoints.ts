// Loops enter the model without repeated points. Layout tools repeat points (KiCad writes every
// package outline as OB p0, OS p0, ..., OS p0), and a segment of no length makes IDF readers
// refuse the whole outline and kernels refuse the face. Every reader calls this one rule where
// its loops enter the model, so every writer emits loops its format's readers accept.
import { POINT_MERGE_DISTANCE_MM } from "@/project/constants";
import { contourAngle, isStraightAngle } from "@/project/contour";

interface PlanarPoint {
  x: number;
  y: number;
  angle?: number;
}

/**
 * The loop without a straight point that repeats the point before it, and without a straight
 * closing point that repeats the first (the model keeps loops open; writers close them as their
 * format asks). Points closer than 0.001 mm count as one; `mmPerUnit` scales that for a loop
 * still in a file's unit. A point reached by an arc stays even on its predecessor: a full
 * circle's rim may lie anywhere, and an arc between coinciding points is a writer's full turn.
 * A loop of fewer than 3 points, or one that would keep fewer, is returned as it is; so is a
 * loop from which nothing drops.
 */
export function dropRepeatedLoopPoints<P extends PlanarPoint>(loop: P[], mmPerUnit = 1): P[] {
  if (loop.length < 3) return loop;
  const limit = POINT_MERGE_DISTANCE_MM / mmPerUnit;
  const near = (a: PlanarPoint, b: PlanarPoint) => Math.hypot(a.x - b.x, a.y - b.y) < limit;
  let kept: P[] | undefined;
  let last = loop[0];
  for (let i = 1; i < loop.length; i++) {
    const point = loop[i];
    if (isStraightAngle(contourAngle(point)) && near(point, last)) {
      kept ??= loop.slice(0, i);
      continue;
    }
    kept?.push(point);
    last = point;
  }
  const closing = (l: readonly P[]) => l.length > 2 && isStraightAngle(contourAngle(l[l.length - 1])) && near(l[l.length - 1], l[0]);
  // Most loops drop nothing: they are returned without a copy.
  if (kept === undefined && !closing(loop)) return loop;
  const out = kept ?? loop.slice();
  while (closing(out)) out.pop();
  if (out.length < 3 || out.length === loop.length) return loop;
  return out;
}

/** Every loop through `dropRepeatedLoopPoints`; the list itself when no loop changed. */
export function dropRepeatedPointsOfLoops<P extends PlanarPoint>(loops: P[][], mmPerUnit = 1): P[][] {
  let out: P[][] | undefined;
  for (let i = 0; i < loops.length; i++) {
    const cleaned = Array.isArray(loops[i]) ? dropRepeatedLoopPoints(loops[i], mmPerUnit) : loops[i];
    if (cleaned !== loops[i]) out ??= loops.slice(0, i);
    out?.push(cleaned);
  }
  return out ?? loops;
}
