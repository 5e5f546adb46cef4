// Polygons as their corner points, curves already followed: area, direction, containment and
// convex hull, one form for the views, the readers and every writer. Pure. The layer map's
// regions and the 2D view's hit tests call these per shape and per pointer move, so each is a
// single pass over the points with no copies (the hull sorts one copy).

export interface PlanarPoint {
  x: number;
  y: number;
}

/**
 * The polygon's area (shoelace over its points, the closing edge back to the first point
 * implied), positive when it runs counter-clockwise; 0 for fewer than three points.
 */
export function polygonSignedArea(points: readonly PlanarPoint[]): number {
  let twice = 0;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) twice += points[j].x * points[i].y - points[i].x * points[j].y;
  return twice / 2;
}

/** The polygon's area whichever way it runs. */
export function polygonArea(points: readonly PlanarPoint[]): number {
  return Math.abs(polygonSignedArea(points));
}

/** Even-odd ray test over the straight edges between the points, the closing edge included. */
export function pointInPolygon(x: number, y: number, points: readonly PlanarPoint[]): boolean {
  let inside = false;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
    const a = points[i];
    const b = points[j];
    // The two ends lie on either side of the ray's height, so b.y - a.y is never 0 here.
    if (a.y > y !== b.y > y && x < ((b.x - a.x) * (y - a.y)) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

function cross(o: PlanarPoint, a: PlanarPoint, b: PlanarPoint): number {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

/**
 * The convex hull of the points (monotone chain), counter-clockwise from the leftmost point (the
 * lowest of those), open and without collinear or repeated points; the points' own objects.
 * Fewer than three points come back sorted by x then y; points all on one line give its ends.
 */
export function convexHull<P extends PlanarPoint>(points: readonly P[]): P[] {
  const pts = [...points].sort((a, b) => a.x - b.x || a.y - b.y);
  if (pts.length < 3) return pts;
  const lower: P[] = [];
  for (const p of pts) {
    while (lower.length >= 2 && cross(lower[lower.length - 2], lower[lower.length - 1], p) <= 0) lower.pop();
    lower.push(p);
  }
  const upper: P[] = [];
  for (let i = pts.length - 1; i >= 0; i--) {
    const p = pts[i];
    while (upper.length >= 2 && cross(upper[upper.length - 2], upper[upper.length - 1], p) <= 0) upper.pop();
    upper.push(p);
  }
  return lower.slice(0, -1).concat(upper.slice(0, -1));
}
