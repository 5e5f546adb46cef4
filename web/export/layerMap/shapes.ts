// The drawn shapes of a layer, in millimetres: discs, convex polygons, round-ended strokes and
// regions of islands and holes. Each draws itself into a coverage raster row by row, offset by
// (dx, dy), so one symbol's shape serves every pad that places it.
import { arcSweepDeg } from "@/import/odb/readers/arc";
import { convexHull, polygonSignedArea } from "@/project/geometry/polygon";

import { createCoverageRaster, fillSpan, firstRow, lastRow, rowCentre, type CoverageRaster } from "./coverageRaster";

export interface Bounds {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

export interface Shape {
  readonly bounds: Bounds;
  /** How many drawn shapes one draw of it costs: one for a primitive, a group's parts' sum (at least one). */
  readonly shapeCount: number;
  draw(r: CoverageRaster, value: number, dx: number, dy: number): void;
  /** The shape after mirroring in x (when `mirror`), turning clockwise by `angleCw` degrees, scaling and moving. */
  transformed(t: Placement): Shape;
}

/** How a pad places its symbol: mirror in x first, then a clockwise turn, then a scale. */
export interface Placement {
  mirror: boolean;
  angleCw: number;
  scale: number;
  /** Moved by this much last. */
  dx?: number;
  dy?: number;
}

export interface Point {
  x: number;
  y: number;
}

export function placer(t: Placement): (p: Point) => Point {
  const a = (-t.angleCw * Math.PI) / 180;
  // Multiples of a quarter turn exactly, so rectangles stay square to the axes.
  const quarter = Math.abs(t.angleCw / 90 - Math.round(t.angleCw / 90)) < 1e-12;
  const q = ((Math.round(t.angleCw / 90) % 4) + 4) % 4;
  const cos = quarter ? [1, 0, -1, 0][q] : Math.cos(a);
  const sin = quarter ? [0, -1, 0, 1][q] : Math.sin(a);
  return (p) => {
    const x = (t.mirror ? -p.x : p.x) * t.scale;
    const y = p.y * t.scale;
    return { x: x * cos - y * sin + (t.dx ?? 0), y: x * sin + y * cos + (t.dy ?? 0) };
  };
}

const emptyBounds = (): Bounds => ({ minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity });

/** Widens `b` to hold the box from (minX, minY) to (maxX, maxY). */
function growBounds(b: Bounds, minX: number, minY: number, maxX: number, maxY: number): void {
  if (minX < b.minX) b.minX = minX;
  if (minY < b.minY) b.minY = minY;
  if (maxX > b.maxX) b.maxX = maxX;
  if (maxY > b.maxY) b.maxY = maxY;
}

function boundsOfPoints(points: readonly Point[]): Bounds {
  const b = emptyBounds();
  for (const p of points) growBounds(b, p.x, p.y, p.x, p.y);
  return b;
}

export class Disc implements Shape {
  readonly shapeCount = 1;
  readonly bounds: Bounds;
  constructor(
    readonly cx: number,
    readonly cy: number,
    readonly radius: number,
  ) {
    this.bounds = { minX: cx - radius, minY: cy - radius, maxX: cx + radius, maxY: cy + radius };
  }
  draw(r: CoverageRaster, value: number, dx: number, dy: number): void {
    const cx = this.cx + dx;
    const cy = this.cy + dy;
    const r2 = this.radius * this.radius;
    const from = firstRow(r, cy - this.radius);
    const to = lastRow(r, cy + this.radius);
    for (let row = from; row <= to; row++) {
      const d = rowCentre(r, row) - cy;
      const half = Math.sqrt(Math.max(0, r2 - d * d));
      fillSpan(r, row, cx - half, cx + half, value);
    }
  }
  transformed(t: Placement): Shape {
    const c = placer(t)({ x: this.cx, y: this.cy });
    return new Disc(c.x, c.y, this.radius * t.scale);
  }
}

/** A ring between two circles about one centre. */
export class Annulus implements Shape {
  readonly shapeCount = 1;
  readonly bounds: Bounds;
  constructor(
    readonly cx: number,
    readonly cy: number,
    readonly outer: number,
    readonly inner: number,
  ) {
    this.bounds = { minX: cx - outer, minY: cy - outer, maxX: cx + outer, maxY: cy + outer };
  }
  draw(r: CoverageRaster, value: number, dx: number, dy: number): void {
    const cx = this.cx + dx;
    const cy = this.cy + dy;
    const o2 = this.outer * this.outer;
    const i2 = this.inner * this.inner;
    const from = firstRow(r, cy - this.outer);
    const to = lastRow(r, cy + this.outer);
    for (let row = from; row <= to; row++) {
      const d = rowCentre(r, row) - cy;
      const out = Math.sqrt(Math.max(0, o2 - d * d));
      if (d * d >= i2) {
        fillSpan(r, row, cx - out, cx + out, value);
        continue;
      }
      const inside = Math.sqrt(i2 - d * d);
      // The inner circle's own edge is not material: the two spans stop just short of it.
      fillSpan(r, row, cx - out, cx - inside - 1e-12, value);
      fillSpan(r, row, cx + inside + 1e-12, cx + out, value);
    }
  }
  transformed(t: Placement): Shape {
    const c = placer(t)({ x: this.cx, y: this.cy });
    return new Annulus(c.x, c.y, this.outer * t.scale, this.inner * t.scale);
  }
}

/** The x range of a row being drawn, [lo, hi]: one for every shape, as a layer draws millions of rows. */
const span = new Float64Array(2);

/** Widens lo/hi by where the row at height y crosses the edge from (xa, ya) to (xb, yb). */
function crossEdge(xa: number, ya: number, xb: number, yb: number, y: number): void {
  if ((y < ya && y < yb) || (y > ya && y > yb)) return;
  let x: number;
  if (ya === yb) {
    if (xa < span[0]) span[0] = xa;
    if (xa > span[1]) span[1] = xa;
    x = xb;
  } else {
    x = xa + ((xb - xa) * (y - ya)) / (yb - ya);
  }
  if (x < span[0]) span[0] = x;
  if (x > span[1]) span[1] = x;
}

/** The x range where the row at height y crosses a convex polygon's edges, widened into lo/hi. */
function convexCrossing(xs: ArrayLike<number>, ys: ArrayLike<number>, n: number, y: number): void {
  for (let i = 0, j = n - 1; i < n; j = i++) crossEdge(xs[j], ys[j], xs[i], ys[i], y);
}

export class ConvexPolygon implements Shape {
  readonly shapeCount = 1;
  readonly bounds: Bounds;
  private readonly xs: number[];
  private readonly ys: number[];
  constructor(readonly points: readonly Point[]) {
    this.xs = points.map((p) => p.x);
    this.ys = points.map((p) => p.y);
    this.bounds = boundsOfPoints(points);
  }
  draw(r: CoverageRaster, value: number, dx: number, dy: number): void {
    const b = this.bounds;
    const from = firstRow(r, b.minY + dy);
    const to = lastRow(r, b.maxY + dy);
    for (let row = from; row <= to; row++) {
      span[0] = Infinity;
      span[1] = -Infinity;
      convexCrossing(this.xs, this.ys, this.xs.length, rowCentre(r, row) - dy);
      fillSpan(r, row, span[0] + dx, span[1] + dx, value);
    }
  }
  transformed(t: Placement): Shape {
    return new ConvexPolygon(this.points.map(placer(t)));
  }
}

/** A stroke of round ends: every point within `radius` of the segment. */
export class Capsule implements Shape {
  readonly shapeCount = 1;
  // The body's corners, each end moved by the normal one way and the other: numbers rather than
  // arrays, as a layer makes a stroke for every line it draws.
  private readonly c0x: number;
  private readonly c0y: number;
  private readonly c1x: number;
  private readonly c1y: number;
  private readonly c2x: number;
  private readonly c2y: number;
  private readonly c3x: number;
  private readonly c3y: number;
  constructor(
    readonly x0: number,
    readonly y0: number,
    readonly x1: number,
    readonly y1: number,
    readonly radius: number,
  ) {
    const length = Math.hypot(x1 - x0, y1 - y0);
    const nx = length > 0 ? (-(y1 - y0) / length) * radius : 0;
    const ny = length > 0 ? ((x1 - x0) / length) * radius : 0;
    this.c0x = x0 + nx;
    this.c0y = y0 + ny;
    this.c1x = x1 + nx;
    this.c1y = y1 + ny;
    this.c2x = x1 - nx;
    this.c2y = y1 - ny;
    this.c3x = x0 - nx;
    this.c3y = y0 - ny;
  }
  /** Made when asked: a stroke that is drawn at once never needs it. */
  get bounds(): Bounds {
    const { x0, y0, x1, y1, radius } = this;
    return { minX: Math.min(x0, x1) - radius, minY: Math.min(y0, y1) - radius, maxX: Math.max(x0, x1) + radius, maxY: Math.max(y0, y1) + radius };
  }
  draw(r: CoverageRaster, value: number, dx: number, dy: number): void {
    const { x0, y0, x1, y1 } = this;
    const from = firstRow(r, Math.min(y0, y1) - this.radius + dy);
    const to = lastRow(r, Math.max(y0, y1) + this.radius + dy);
    const r2 = this.radius * this.radius;
    for (let row = from; row <= to; row++) {
      const y = rowCentre(r, row) - dy;
      span[0] = Infinity;
      span[1] = -Infinity;
      let d = y - y0;
      if (d * d <= r2) {
        const half = Math.sqrt(r2 - d * d);
        span[0] = x0 - half;
        span[1] = x0 + half;
      }
      d = y - y1;
      if (d * d <= r2) {
        const half = Math.sqrt(r2 - d * d);
        if (x1 - half < span[0]) span[0] = x1 - half;
        if (x1 + half > span[1]) span[1] = x1 + half;
      }
      // The body's four edges, in the order the corners go round.
      crossEdge(this.c3x, this.c3y, this.c0x, this.c0y, y);
      crossEdge(this.c0x, this.c0y, this.c1x, this.c1y, y);
      crossEdge(this.c1x, this.c1y, this.c2x, this.c2y, y);
      crossEdge(this.c2x, this.c2y, this.c3x, this.c3y, y);
      // The shape is convex: the ends and the body make one interval.
      fillSpan(r, row, span[0] + dx, span[1] + dx, value);
    }
  }
  transformed(t: Placement): Shape {
    const place = placer(t);
    const a = place({ x: this.x0, y: this.y0 });
    const b = place({ x: this.x1, y: this.y1 });
    return new Capsule(a.x, a.y, b.x, b.y, this.radius * t.scale);
  }
}

export interface Contour {
  points: Point[];
  hole: boolean;
}

/** Sorts the first `n` values in place: by insertion when few, as most rows of a shape cross a handful of edges. */
function sortPrefix(values: Float64Array, n: number): void {
  if (n > 24) {
    values.subarray(0, n).sort();
    return;
  }
  for (let i = 1; i < n; i++) {
    const v = values[i];
    let j = i - 1;
    while (j >= 0 && values[j] > v) {
      values[j + 1] = values[j];
      j--;
    }
    values[j + 1] = v;
  }
}

// A region's scan of its rows, kept from draw to draw: the edges crossing the row, and where
// the rising and the falling ones cross it.
const scanActive: number[] = [];
const scanCrossings = { plus: new Float64Array(16), minus: new Float64Array(16) };

/**
 * Islands minus holes: a point is covered where the islands around it outnumber the holes.
 * Each contour counts the same whichever way round the file wrote it.
 */
export class Region implements Shape {
  readonly shapeCount = 1;
  readonly bounds: Bounds;
  /** Per edge: x and y of its lower end, x and y of its upper end, and +1 or -1. */
  private readonly edges: Float64Array;
  private readonly count: number;
  constructor(readonly contours: readonly Contour[]) {
    const b = emptyBounds();
    // Built in flat arrays: a pour's contours run to thousands of points.
    const flat: number[] = [];
    for (const c of contours) {
      const pts = c.points;
      if (pts.length < 3) continue;
      for (const p of pts) growBounds(b, p.x, p.y, p.x, p.y);
      const area = polygonSignedArea(pts);
      if (area === 0) continue;
      // Counter-clockwise islands count +1 inside, whatever their own direction was.
      const orientation = (area > 0 ? 1 : -1) * (c.hole ? -1 : 1);
      for (let i = 0, j = pts.length - 1; i < pts.length; j = i++) {
        const a = pts[j];
        const e = pts[i];
        if (a.y === e.y) continue;
        // Going down counts +1 on a counter-clockwise contour, crossed from left to right.
        const sign = (a.y > e.y ? 1 : -1) * orientation;
        if (a.y < e.y) flat.push(a.x, a.y, e.x, e.y, sign);
        else flat.push(e.x, e.y, a.x, a.y, sign);
      }
    }
    this.bounds = b;
    this.count = flat.length / 5;
    // By the lower end's height, ties in the order the contours gave them.
    const order = Array.from({ length: this.count }, (_, i) => i).sort((p, q) => flat[p * 5 + 1] - flat[q * 5 + 1] || p - q);
    this.edges = new Float64Array(flat.length);
    for (let k = 0; k < order.length; k++) for (let f = 0, from = order[k] * 5; f < 5; f++) this.edges[k * 5 + f] = flat[from + f];
  }
  draw(r: CoverageRaster, value: number, dx: number, dy: number): void {
    if (this.count === 0) return;
    const b = this.bounds;
    const from = firstRow(r, b.minY + dy);
    const to = lastRow(r, b.maxY + dy);
    const e = this.edges;
    const active: number[] = scanActive;
    active.length = 0;
    let next = 0;
    let { plus, minus } = scanCrossings;
    for (let row = from; row <= to; row++) {
      const y = rowCentre(r, row) - dy;
      while (next < this.count && e[next * 5 + 1] <= y) active.push(next++);
      // Edges whose upper end is passed leave, in place.
      let kept = 0;
      for (let i = 0; i < active.length; i++) if (e[active[i] * 5 + 3] > y) active[kept++] = active[i];
      active.length = kept;
      if (kept === 0) continue;
      if (kept > plus.length) {
        plus = scanCrossings.plus = new Float64Array(kept * 2);
        minus = scanCrossings.minus = new Float64Array(kept * 2);
      }
      let nu = 0;
      let nd = 0;
      for (let i = 0; i < kept; i++) {
        const o = active[i] * 5;
        const x = e[o] + ((e[o + 2] - e[o]) * (y - e[o + 1])) / (e[o + 3] - e[o + 1]);
        if (e[o + 4] > 0) plus[nu++] = x;
        else minus[nd++] = x;
      }
      sortPrefix(plus, nu);
      sortPrefix(minus, nd);
      let winding = 0;
      let start = 0;
      for (let i = 0, j = 0; i < nu || j < nd; ) {
        const takeUp = j >= nd || (i < nu && plus[i] <= minus[j]);
        const x = takeUp ? plus[i++] : minus[j++];
        const before = winding;
        winding += takeUp ? 1 : -1;
        if (before <= 0 && winding > 0) start = x;
        else if (before > 0 && winding <= 0) fillSpan(r, row, start + dx, x + dx, value);
      }
    }
  }
  transformed(t: Placement): Shape {
    const place = placer(t);
    return new Region(this.contours.map((c) => ({ hole: c.hole, points: c.points.map(place) })));
  }
}

/** Shapes drawn in order, each adding or (`erase`) taking away. */
export class ShapeGroup implements Shape {
  readonly bounds: Bounds;
  readonly shapeCount: number;
  private readonly erases: boolean;
  constructor(readonly parts: readonly { shape: Shape; erase: boolean }[]) {
    const b = emptyBounds();
    let erases = false;
    let count = 0;
    for (const { shape, erase } of parts) {
      const s = shape.bounds;
      growBounds(b, s.minX, s.minY, s.maxX, s.maxY);
      erases ||= erase;
      count += shape.shapeCount;
    }
    this.bounds = b;
    this.erases = erases;
    this.shapeCount = Math.max(1, count);
  }
  draw(r: CoverageRaster, value: number, dx: number, dy: number): void {
    if (!this.erases) {
      for (const p of this.parts) p.shape.draw(r, value, dx, dy);
      return;
    }
    // What the group erases is a hole in the group, not in the layer under it: draw the group
    // on its own cells first, then lay what it covers down with the value.
    const b = this.bounds;
    const r0 = firstRow(r, b.minY + dy);
    const r1 = lastRow(r, b.maxY + dy);
    const c0 = Math.max(0, Math.ceil((b.minX + dx - r.x0) / r.cellX - 0.5));
    const c1 = Math.min(r.columns - 1, Math.floor((b.maxX + dx - r.x0) / r.cellX - 0.5));
    if (r0 > r1 || c0 > c1) return;
    // Each draw lays out a raster of its own: a symbol that erases, placed within symbols, costs
    // its box's cells every time, however few shapes it holds.
    if (r.scratch && (r.scratch.left -= (c1 - c0 + 1) * (r1 - r0 + 1)) < 0) return;
    const own = createCoverageRaster(r.x0 + c0 * r.cellX, r.y0 + r0 * r.cellY, c1 - c0 + 1, r1 - r0 + 1, r.cellX, r.cellY);
    own.scratch = r.scratch;
    for (const p of this.parts) p.shape.draw(own, p.erase ? 0 : 1, dx, dy);
    for (let row = 0; row < own.rows; row++) {
      const from = row * own.columns;
      const to = (row + r0) * r.columns + c0;
      for (let c = 0; c < own.columns; c++) if (own.cells[from + c]) r.cells[to + c] = value;
    }
  }
  /** The group drawn through the placement: shared, not copied, as a symbol's placements multiply when symbols nest. */
  transformed(t: Placement): Shape {
    return new PlacedShape(this, t);
  }
  /** The group of its parts each placed: primitives copied, groups placed through their transforms. */
  partsPlaced(t: Placement): ShapeGroup {
    return new ShapeGroup(this.parts.map((p) => ({ shape: p.shape.transformed(t), erase: p.erase })));
  }
}

const isTranslation = (t: Placement) => !t.mirror && t.scale === 1 && t.angleCw % 360 === 0;

/**
 * A group drawn through a placement. A move is passed down as the draw offset; a turn, mirror
 * or scale places the group's own parts for that one draw, so nothing is kept per placement.
 */
export class PlacedShape implements Shape {
  readonly shapeCount: number;
  private box?: Bounds;
  constructor(
    readonly inner: ShapeGroup,
    readonly placement: Placement,
  ) {
    this.shapeCount = inner.shapeCount;
  }
  /** The inner bounds' corners placed: a box that holds the placed shape. */
  get bounds(): Bounds {
    if (this.box) return this.box;
    const b = emptyBounds();
    const i = this.inner.bounds;
    if (i.minX <= i.maxX && i.minY <= i.maxY) {
      const place = placer(this.placement);
      for (const p of [place({ x: i.minX, y: i.minY }), place({ x: i.maxX, y: i.minY }), place({ x: i.maxX, y: i.maxY }), place({ x: i.minX, y: i.maxY })]) growBounds(b, p.x, p.y, p.x, p.y);
    }
    return (this.box = b);
  }
  draw(r: CoverageRaster, value: number, dx: number, dy: number): void {
    const t = this.placement;
    const x = dx + (t.dx ?? 0);
    const y = dy + (t.dy ?? 0);
    if (isTranslation(t)) this.inner.draw(r, value, x, y);
    else this.inner.partsPlaced({ mirror: t.mirror, angleCw: t.angleCw, scale: t.scale }).draw(r, value, x, y);
  }
  /** `t` after this placement, as one placement of the same group. */
  transformed(t: Placement): Shape {
    const p = this.placement;
    const moved = placer(t)({ x: p.dx ?? 0, y: p.dy ?? 0 });
    // A mirror turns the inner turn the other way.
    const angleCw = t.angleCw + (t.mirror ? -p.angleCw : p.angleCw);
    return new PlacedShape(this.inner, { mirror: p.mirror !== t.mirror, angleCw, scale: p.scale * t.scale, dx: moved.x, dy: moved.y });
  }
}

/** Segments for a circle of radius `r` whose chords stray at most `tolerance` from it. */
export function circleSegments(radius: number, tolerance: number): number {
  if (!(radius > tolerance)) return 8;
  return Math.max(8, Math.min(1024, Math.ceil(Math.PI / Math.acos(1 - tolerance / radius))));
}

/** How far out a polygon's corners go so that its segments of `angle` radians hold the arc's area. */
const equalAreaFactor = (angle: number) => (angle > 1e-9 ? Math.sqrt(angle / Math.sin(angle)) : 1);

/** A circle as a polygon of the circle's own area. */
export function circlePoints(cx: number, cy: number, radius: number, tolerance: number): Point[] {
  const n = circleSegments(radius, tolerance);
  const r = radius * equalAreaFactor((2 * Math.PI) / n);
  return Array.from({ length: n }, (_, k) => ({ x: cx + r * Math.cos((2 * Math.PI * k) / n), y: cy + r * Math.sin((2 * Math.PI * k) / n) }));
}

/**
 * The points after `start` along the arc to `end` about the centre, clockwise or not; an arc
 * that ends where it starts is a full circle.
 */
export function arcPoints(start: Point, end: Point, centre: Point, clockwise: boolean, tolerance: number): Point[] {
  const r0 = Math.hypot(start.x - centre.x, start.y - centre.y);
  const r1 = Math.hypot(end.x - centre.x, end.y - centre.y);
  if (!(r0 > 0)) return [end];
  const a0 = Math.atan2(start.y - centre.y, start.x - centre.x);
  const sweep = (arcSweepDeg(start, end, centre, clockwise) * Math.PI) / 180;
  const n = Math.max(1, Math.ceil((circleSegments(Math.max(r0, r1), tolerance) * Math.abs(sweep)) / (2 * Math.PI)));
  const out: Point[] = [];
  // Corners between the ends go out a little, so the chords hold about the arc's area.
  const grow = equalAreaFactor(Math.abs(sweep) / n);
  for (let k = 1; k < n; k++) {
    const a = a0 + (sweep * k) / n;
    const radius = (r0 + ((r1 - r0) * k) / n) * grow;
    out.push({ x: centre.x + radius * Math.cos(a), y: centre.y + radius * Math.sin(a) });
  }
  out.push({ x: end.x, y: end.y });
  return out;
}

/** A group's hull points, worked out once: a nested symbol's parts are shared by every placement. */
const groupHulls = new WeakMap<ShapeGroup, { tolerance: number; points: Point[] }>();

/** Points whose convex hull is the shape's (or its outer boundary's) hull. */
export function hullPoints(shape: Shape, tolerance: number): Point[] {
  if (shape instanceof ShapeGroup) {
    const known = groupHulls.get(shape);
    if (known && known.tolerance === tolerance) return known.points;
    const points = convexHull(shape.parts.filter((p) => !p.erase).flatMap((p) => hullPoints(p.shape, tolerance)));
    groupHulls.set(shape, { tolerance, points });
    return points;
  }
  if (shape instanceof PlacedShape) return hullPoints(shape.inner, tolerance).map(placer(shape.placement));
  if (shape instanceof Disc) return circlePoints(shape.cx, shape.cy, shape.radius, tolerance);
  if (shape instanceof Annulus) return circlePoints(shape.cx, shape.cy, shape.outer, tolerance);
  if (shape instanceof ConvexPolygon) return [...shape.points];
  if (shape instanceof Capsule) {
    return [...circlePoints(shape.x0, shape.y0, shape.radius, tolerance), ...circlePoints(shape.x1, shape.y1, shape.radius, tolerance)];
  }
  if (shape instanceof Region) return shape.contours.filter((c) => !c.hole).flatMap((c) => c.points);
  return [];
}

/**
 * The stroke of a pen shape along a segment: a round pen gives round ends, any other the hull
 * of the pen at both ends (a square pen gives square ends).
 */
export function strokeShape(pen: Shape, x0: number, y0: number, x1: number, y1: number, tolerance: number): Shape {
  if (pen instanceof Disc && pen.cx === 0 && pen.cy === 0) return new Capsule(x0, y0, x1, y1, pen.radius);
  const at = hullPoints(pen, tolerance);
  return new ConvexPolygon(convexHull([...at.map((p) => ({ x: p.x + x0, y: p.y + y0 })), ...at.map((p) => ({ x: p.x + x1, y: p.y + y1 }))]));
}
