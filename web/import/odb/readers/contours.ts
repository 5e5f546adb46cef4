// ODB++ contour records (OB, OS, OC, OE, RC, CR, SQ) read into outline loops, with the nested
// holes of a surface dropped for the board outline.
import { isWithinModelReach } from "@/project/modelReach";
import { dropRepeatedLoopPoints } from "@/project/geometry/loopPoints";
import { pointInPolygon, polygonArea } from "@/project/geometry/polygon";
import { tokenizeLine } from "@/import/archive";
import type { BoardOutlinePoint } from "@/project/types";
import { arcDirection, arcSweepDeg, coincide } from "./arc";
import { boundsOf } from "./bounds";
import { recordLines, toNumber } from "./text";

export type OdbContourKind = "island" | "hole" | "unknown";

export interface OdbContour {
  kind: OdbContourKind;
  points: BoardOutlinePoint[];
}

export const ARC_MIN_ANGLE = 0.01;
export const FULL_CIRCLE_ANGLE = 359.9;

const isFullCircle = (p: BoardOutlinePoint) => p.angle !== undefined && Math.abs(p.angle) >= FULL_CIRCLE_ANGLE;
const isArc = (p: BoardOutlinePoint) => p.angle !== undefined && Math.abs(p.angle) >= ARC_MIN_ANGLE && !isFullCircle(p);

interface Building {
  points: BoardOutlinePoint[];
  polarity: string;
  /** Points whose sweep sign was a guess (an arc record without a direction). */
  undirected: Set<BoardOutlinePoint>;
}

/** Reads every contour of an ODB++ features, profile or package text, in file order. */
export function parseOdbContours(text: string): OdbContour[] {
  const contours: OdbContour[] = [];
  let nextId = 1;
  let current: Building = { points: [], polarity: "", undirected: new Set() };
  const point = (x: number, y: number, extra: Partial<BoardOutlinePoint> = {}): BoardOutlinePoint => ({ x, y, id: nextId++, ...extra });
  const finish = () => {
    // RC, SQ and CR records finish an empty contour each: keep it rather than make another.
    if (current.points.length === 0 && current.undirected.size === 0) {
      current.polarity = "";
      return;
    }
    if (current.points.length >= 2) contours.push(finishContour(current));
    current = { points: [], polarity: "", undirected: new Set() };
  };
  const closed = (kind: OdbContourKind, points: BoardOutlinePoint[]) => {
    finish();
    contours.push({ kind, points });
  };

  const lines = recordLines(text);
  for (const line of lines) {
    const tokens = tokenizeLine(line);
    if (tokens.length === 0) continue;
    const keyword = tokens[0].toUpperCase();
    const nums: number[] = [];
    for (let i = 1; i < tokens.length; i++) {
      const n = toNumber(tokens[i]);
      if (n !== null) nums.push(n);
    }
    switch (keyword) {
      case "OB":
        if (nums.length < 2) break;
        finish();
        current.polarity = (tokens[3] ?? "").toUpperCase();
        current.points.push(point(nums[0], nums[1]));
        continue;
      case "RC":
        if (nums.length < 4) break;
        {
          const [x, y, w, h] = nums;
          closed("unknown", [point(x, y), point(x + w, y), point(x + w, y + h), point(x, y + h)]);
        }
        continue;
      case "SQ":
        if (nums.length < 3) break;
        {
          const [cx, cy, half] = nums;
          closed("unknown", [point(cx - half, cy - half), point(cx + half, cy - half), point(cx + half, cy + half), point(cx - half, cy + half)]);
        }
        continue;
      case "CR":
        if (nums.length < 3) break;
        closed("unknown", [point(nums[0], nums[1]), point(nums[0] + nums[2], nums[1], { angle: 360 })]);
        continue;
      case "OS":
        if (nums.length < 2) break;
        current.points.push(point(nums[0], nums[1]));
        continue;
      case "OC":
        if (nums.length < 4) break;
        appendArc(current, nums, tokens[5], tokens[6], point);
        continue;
      case "OE":
      case "SE":
        finish();
        continue;
    }
    if (nums.length >= 2 && current.points.length > 0 && !["OB", "RC", "SQ", "CR", "OS", "OC"].includes(keyword)) {
      current.points.push(point(nums[0], nums[1]));
    }
  }
  finish();
  if (contours.length === 0) return bareCoordinateContour(lines, point);
  return contours;
}

function appendArc(
  current: Building,
  nums: number[],
  flag: string | undefined,
  word: string | undefined,
  point: (x: number, y: number, extra?: Partial<BoardOutlinePoint>) => BoardOutlinePoint,
): void {
  const [ex, ey, cx, cy] = nums;
  const centre = { x: cx, y: cy };
  const prev = current.points.at(-1);
  if (!prev) {
    current.points.push(point(ex, ey, { arcCenterX: cx, arcCenterY: cy }));
    return;
  }
  const clockwise = arcDirection(flag, word);
  const sweep = arcSweepDeg(prev, { x: ex, y: ey }, centre, clockwise);
  if (Math.abs(sweep) >= 360) {
    // A full circle as two half arcs about the given centre, so every reader of the loop draws
    // it without a special case.
    const half = sweep / 2;
    current.points.push(point(2 * cx - prev.x, 2 * cy - prev.y, { angle: half, arcCenterX: cx, arcCenterY: cy }));
    current.points.push(point(ex, ey, { angle: half, arcCenterX: cx, arcCenterY: cy }));
    return;
  }
  const p = point(ex, ey, { angle: sweep, arcCenterX: cx, arcCenterY: cy });
  if (clockwise === undefined) current.undirected.add(p);
  current.points.push(p);
}

function bareCoordinateContour(
  lines: string[],
  point: (x: number, y: number) => BoardOutlinePoint,
): OdbContour[] {
  const pts: BoardOutlinePoint[] = [];
  for (const line of lines) {
    const nums = line.split(/\s+/).map(Number).filter(Number.isFinite);
    if (nums.length >= 2) pts.push(point(nums[0], nums[1]));
  }
  return pts.length >= 2 ? [{ kind: "unknown", points: pts }] : [];
}

function finishContour(c: Building): OdbContour {
  const kind: OdbContourKind = c.polarity === "I" ? "island" : c.polarity === "H" ? "hole" : "unknown";
  resolveHalfCircles(c, kind === "hole");
  return { kind, points: c.points };
}

const wrapPi = (a: number) => {
  let d = a;
  while (d > Math.PI) d -= 2 * Math.PI;
  while (d < -Math.PI) d += 2 * Math.PI;
  return d;
};

/** Tangent direction at `at` of the arc about `centre` with the given sweep sign. */
function arcTangent(at: { x: number; y: number }, centre: { x: number; y: number }, positive: boolean): number {
  const radial = Math.atan2(at.y - centre.y, at.x - centre.x);
  return radial + (positive ? Math.PI / 2 : -Math.PI / 2);
}

/**
 * A half circle without a direction is ambiguous: on a hole it bulges away from the hole's
 * centroid; elsewhere it takes the sign whose tangents continue the neighbouring edges.
 */
function resolveHalfCircles(c: Building, hole: boolean): void {
  const pts = c.points;
  const n = pts.length;
  if (c.undirected.size === 0) return;
  const cx = pts.reduce((s, p) => s + p.x, 0) / n;
  const cy = pts.reduce((s, p) => s + p.y, 0) / n;
  for (let i = 1; i < n; i++) {
    const p = pts[i];
    const prev = pts[i - 1];
    if (!c.undirected.has(p) || p.arcCenterX === undefined || p.arcCenterY === undefined) continue;
    if (Math.abs(Math.abs(p.angle ?? 0) - 180) > 0.1 || coincide(p, prev)) continue;
    const centre = { x: p.arcCenterX, y: p.arcCenterY };
    if (hole) {
      const rx = prev.x - centre.x;
      const ry = prev.y - centre.y;
      const plus = { x: centre.x - ry, y: centre.y + rx };
      const minus = { x: centre.x + ry, y: centre.y - rx };
      const dPlus = Math.hypot(plus.x - cx, plus.y - cy);
      const dMinus = Math.hypot(minus.x - cx, minus.y - cy);
      p.angle = dPlus >= dMinus ? 180 : -180;
      continue;
    }
    const incoming = incomingDirection(pts, i - 1);
    const outgoing = outgoingDirection(pts, i);
    if (incoming === null && outgoing === null) continue;
    const cost = (positive: boolean) =>
      (incoming === null ? 0 : Math.abs(wrapPi(incoming - arcTangent(prev, centre, positive)))) +
      (outgoing === null ? 0 : Math.abs(wrapPi(outgoing - arcTangent(p, centre, positive))));
    p.angle = cost(false) < cost(true) ? -180 : 180;
  }
}

function incomingDirection(pts: BoardOutlinePoint[], at: number): number | null {
  const p = pts[at];
  if (isArc(p) && p.arcCenterX !== undefined && p.arcCenterY !== undefined) {
    return arcTangent(p, { x: p.arcCenterX, y: p.arcCenterY }, (p.angle ?? 0) > 0);
  }
  for (let k = 1; k < pts.length; k++) {
    const q = pts[(at - k + pts.length) % pts.length];
    if (!coincide(q, p)) return Math.atan2(p.y - q.y, p.x - q.x);
  }
  return null;
}

function outgoingDirection(pts: BoardOutlinePoint[], at: number): number | null {
  const p = pts[at];
  for (let k = 1; k < pts.length; k++) {
    const q = pts[(at + k) % pts.length];
    if (coincide(q, p)) continue;
    if (isArc(q) && q.arcCenterX !== undefined && q.arcCenterY !== undefined) {
      return arcTangent(p, { x: q.arcCenterX, y: q.arcCenterY }, (q.angle ?? 0) > 0);
    }
    return Math.atan2(q.y - p.y, q.x - p.x);
  }
  return null;
}

/** The loops of all contours, in file order. No unit conversion. */
export function parseOutlineText(text: string): BoardOutlinePoint[][] {
  return parseOdbContours(text).map((c) => c.points);
}

// ---- sampling and nested holes ----

/** A contour as a polygon, arcs sampled every 5 degrees or finer. */
export function sampleContour(points: readonly BoardOutlinePoint[]): { x: number; y: number }[] {
  if (points.length < 2) return points.map((p) => ({ x: p.x, y: p.y }));
  const circleAt = points.findIndex((p, i) => i > 0 && isFullCircle(p));
  if (circleAt > 0) {
    const c = points[circleAt - 1];
    const r = Math.hypot(points[circleAt].x - c.x, points[circleAt].y - c.y);
    return Array.from({ length: 72 }, (_, k) => {
      const a = (2 * Math.PI * k) / 72;
      return { x: c.x + r * Math.cos(a), y: c.y + r * Math.sin(a) };
    });
  }
  const out = [{ x: points[0].x, y: points[0].y }];
  for (let i = 1; i < points.length; i++) {
    const prev = points[i - 1];
    const p = points[i];
    if (!isArc(p)) {
      out.push({ x: p.x, y: p.y });
      continue;
    }
    const angle = p.angle as number;
    const centre = arcCentre(prev, p, angle);
    if (!centre) {
      out.push({ x: p.x, y: p.y });
      continue;
    }
    const r = Math.hypot(prev.x - centre.x, prev.y - centre.y);
    const a0 = Math.atan2(prev.y - centre.y, prev.x - centre.x);
    const a1 = Math.atan2(p.y - centre.y, p.x - centre.x);
    let sweep = a1 - a0;
    if (angle >= 0) while (sweep <= 0) sweep += 2 * Math.PI;
    else while (sweep >= 0) sweep -= 2 * Math.PI;
    const n = Math.max(Math.ceil(Math.abs(angle) / 5), 4);
    for (let k = 1; k < n; k++) {
      const a = a0 + (sweep * k) / n;
      out.push({ x: centre.x + r * Math.cos(a), y: centre.y + r * Math.sin(a) });
    }
    out.push({ x: p.x, y: p.y });
  }
  return out;
}

function arcCentre(prev: BoardOutlinePoint, p: BoardOutlinePoint, angle: number): { x: number; y: number } | null {
  if (p.arcCenterX !== undefined && p.arcCenterY !== undefined) {
    const centre = { x: p.arcCenterX, y: p.arcCenterY };
    return Math.hypot(prev.x - centre.x, prev.y - centre.y) === 0 ? null : centre;
  }
  const c = Math.hypot(p.x - prev.x, p.y - prev.y);
  const d = 2 * Math.sin(((angle * Math.PI) / 180) / 2);
  if (c === 0 || Math.abs(d) < 1e-12) return null;
  const r = Math.abs(c / d);
  const h = Math.sqrt(Math.max(r * r - (c / 2) * (c / 2), 0));
  const mx = (prev.x + p.x) / 2;
  const my = (prev.y + p.y) / 2;
  const ux = -(p.y - prev.y) / c;
  const uy = (p.x - prev.x) / c;
  const left = (angle > 0 && Math.abs(angle) <= 180) || (angle < 0 && Math.abs(angle) > 180);
  const s = left ? 1 : -1;
  return { x: mx + s * h * ux, y: my + s * h * uy };
}

/** Drops each hole that lies (95 % of its samples) inside a larger hole. */
export function dropNestedHoleContours(contours: readonly OdbContour[]): OdbContour[] {
  const holes = contours.map((c, i) => ({ c, i })).filter(({ c }) => c.kind === "hole");
  if (holes.length < 2) return [...contours];
  const samples = new Map(holes.map(({ c, i }) => [i, sampleContour(c.points)]));
  const areas = new Map(holes.map(({ i }) => [i, polygonArea(samples.get(i)!)]));
  const boxes = new Map(holes.map(({ i }) => [i, boundsOf(samples.get(i)!)!]));
  const dropped = new Set<number>();
  for (const a of holes) {
    const aPts = samples.get(a.i)!;
    const aArea = areas.get(a.i)!;
    const aBox = boxes.get(a.i)!;
    for (const b of holes) {
      if (b.i === a.i || dropped.has(b.i)) continue;
      const bArea = areas.get(b.i)!;
      if (!(bArea > aArea || (bArea === aArea && b.i < a.i))) continue;
      // Holes whose boxes are apart share no point: skip the polygon test.
      const bBox = boxes.get(b.i)!;
      if (aBox.minX > bBox.maxX || aBox.maxX < bBox.minX || aBox.minY > bBox.maxY || aBox.maxY < bBox.minY) continue;
      const bPts = samples.get(b.i)!;
      const inside = aPts.filter((p) => pointInPolygon(p.x, p.y, bPts)).length;
      if (inside >= 0.95 * aPts.length) {
        dropped.add(a.i);
        break;
      }
    }
  }
  return contours.filter((_, i) => !dropped.has(i));
}

/**
 * Loops times the unit factor, points and arc centres, without repeated points. A point that is
 * not finite in millimetres goes, and a loop left with fewer than two points with it.
 */
export function scaleLoops(loops: BoardOutlinePoint[][], f: number): { loops: BoardOutlinePoint[][]; dropped: number } {
  let dropped = 0;
  const out: BoardOutlinePoint[][] = [];
  for (const loop of loops) {
    const scaled: BoardOutlinePoint[] = [];
    for (const p of loop) {
      const q = f === 1 ? p : { ...p, x: p.x * f, y: p.y * f };
      if (f !== 1 && p.arcCenterX !== undefined) q.arcCenterX = p.arcCenterX * f;
      if (f !== 1 && p.arcCenterY !== undefined) q.arcCenterY = p.arcCenterY * f;
      const finite =
        isWithinModelReach(q.x) &&
        isWithinModelReach(q.y) &&
        (q.arcCenterX === undefined || isWithinModelReach(q.arcCenterX)) &&
        (q.arcCenterY === undefined || isWithinModelReach(q.arcCenterY));
      if (finite) scaled.push(q);
      else dropped++;
    }
    // In millimetres now, loops enter the model without repeated points.
    if (scaled.length >= 2) out.push(dropRepeatedLoopPoints(scaled));
    else if (scaled.length > 0) dropped += scaled.length;
  }
  return { loops: out, dropped };
}
