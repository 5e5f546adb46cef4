// The standard symbols of ODB++ features as shapes about their origin, in millimetres. Sizes in
// a symbol's name are mils in inch files and microns in millimetre files (`unit` is the factor
// to millimetres); names the format does not define give null.
import { Annulus, Capsule, circlePoints, ConvexPolygon, Disc, Region, ShapeGroup, type Contour, type Point, type Shape } from "./shapes";

const NUM = "(\\d*\\.?\\d+(?:[eE][-+]?\\d+)?)";
const pattern = (head: string, count: number, tail = "") => new RegExp(`^${head}${Array.from({ length: count }, () => NUM).join("x")}${tail}$`);

function rectPoints(w: number, h: number, cx = 0, cy = 0): Point[] {
  return [
    { x: cx - w / 2, y: cy - h / 2 },
    { x: cx + w / 2, y: cy - h / 2 },
    { x: cx + w / 2, y: cy + h / 2 },
    { x: cx - w / 2, y: cy + h / 2 },
  ];
}

/**
 * A rectangle's outline with rounded (`round`) or chamfered corners of size `size`; corners are
 * numbered 1 top right, 2 top left, 3 bottom left, 4 bottom right, all when none is named.
 */
function cornerPoints(w: number, h: number, size: number, round: boolean, corners: string, tolerance: number): Point[] {
  const s = Math.max(0, Math.min(size, w / 2, h / 2));
  const which = corners === "" ? "1234" : corners;
  const out: Point[] = [];
  const corner = (n: string, x: number, y: number, start: number) => {
    if (s === 0 || !which.includes(n)) {
      out.push({ x, y });
      return;
    }
    const cx = x - Math.sign(x) * s;
    const cy = y - Math.sign(y) * s;
    const n90 = Math.max(2, Math.ceil(circlePoints(0, 0, s, tolerance).length / 4));
    // Corners between the ends go out a little, so the chords hold the arc's area.
    const step = Math.PI / 2 / n90;
    const grow = Math.sqrt(step / Math.sin(step));
    for (let k = 0; k <= n90; k++) {
      const a = ((start + (90 * k) / n90) * Math.PI) / 180;
      const r = k === 0 || k === n90 ? s : s * grow;
      out.push({ x: cx + r * Math.cos(a), y: cy + r * Math.sin(a) });
    }
  };
  if (!round) return chamferPoints(w, h, s, which);
  corner("4", w / 2, -h / 2, 270);
  corner("1", w / 2, h / 2, 0);
  corner("2", -w / 2, h / 2, 90);
  corner("3", -w / 2, -h / 2, 180);
  return out;
}

function chamferPoints(w: number, h: number, s: number, which: string): Point[] {
  const x = w / 2;
  const y = h / 2;
  const out: Point[] = [];
  const cut = (n: string, a: Point, b: Point, p: Point) => {
    if (s > 0 && which.includes(n)) out.push(a, b);
    else out.push(p);
  };
  cut("4", { x: x - s, y: -y }, { x, y: -y + s }, { x, y: -y });
  cut("1", { x, y: y - s }, { x: x - s, y }, { x, y });
  cut("2", { x: -x + s, y }, { x: -x, y: y - s }, { x: -x, y });
  cut("3", { x: -x, y: -y + s }, { x: -x + s, y: -y }, { x: -x, y: -y });
  return out;
}

function ovalPoints(w: number, h: number, tolerance: number): Point[] {
  const r = Math.min(w, h) / 2;
  const half = (Math.max(w, h) - Math.min(w, h)) / 2;
  const circle = circlePoints(0, 0, r, tolerance);
  const along = w >= h;
  return circle.map((p) => {
    const side = (along ? p.x : p.y) >= 0 ? half : -half;
    return along ? { x: p.x + side, y: p.y } : { x: p.x, y: p.y + side };
  });
}

function oval(w: number, h: number): Shape {
  const r = Math.min(w, h) / 2;
  const half = (Math.max(w, h) - Math.min(w, h)) / 2;
  return w >= h ? new Capsule(-half, 0, half, 0, r) : new Capsule(0, -half, 0, half, r);
}

function ellipsePoints(w: number, h: number, tolerance: number): Point[] {
  return circlePoints(0, 0, Math.max(w, h) / 2, tolerance).map((p) => ({ x: (p.x * w) / Math.max(w, h), y: (p.y * h) / Math.max(w, h) }));
}

/** The gaps of a thermal: `count` radial strips of width `gap` from the centre, the first at `angle`. */
function spokeGaps(outer: number, angle: number, count: number, gap: number): Contour[] {
  const n = Math.max(0, Math.min(Math.round(count), 64));
  const out: Contour[] = [];
  for (let k = 0; k < n; k++) {
    const a = ((angle + (360 * k) / n) * Math.PI) / 180;
    const [c, s] = [Math.cos(a), Math.sin(a)];
    const reach = outer * 1.5;
    const local = [
      { x: 0, y: -gap / 2 },
      { x: reach, y: -gap / 2 },
      { x: reach, y: gap / 2 },
      { x: 0, y: gap / 2 },
    ];
    out.push({ hole: true, points: local.map((p) => ({ x: p.x * c - p.y * s, y: p.x * s + p.y * c })) });
  }
  return out;
}

const ring = (outer: Point[], inner: Point[], gaps: Contour[] = []) =>
  new Region([{ hole: false, points: outer }, { hole: true, points: inner }, ...gaps]);

type Builder = (v: number[], m: RegExpExecArray, tolerance: number) => Shape | null;

// Longer heads first: "donut_rc" before "donut_r", "s_ths" before "s".
const STANDARD: [RegExp, Builder][] = [
  [pattern("donut_rc", 3, "(?:xr" + NUM + "(?:x(\\d+))?)?"), ([w, h, lw, r], m, t) => {
    const rad = r ?? 0;
    return ring(cornerPoints(w, h, rad, true, m[5] ?? "", t), cornerPoints(w - 2 * lw, h - 2 * lw, Math.max(0, rad - lw), true, m[5] ?? "", t));
  }],
  [pattern("donut_sr", 2), ([od, id], _m, t) => ring(rectPoints(od, od), circlePoints(0, 0, id / 2, t))],
  [pattern("donut_s", 2, "(?:xr" + NUM + "(?:x(\\d+))?)?"), ([od, id, r], m, t) => {
    const rad = r ?? 0;
    const lw = (od - id) / 2;
    return ring(cornerPoints(od, od, rad, true, m[4] ?? "", t), cornerPoints(id, id, Math.max(0, rad - lw), true, m[4] ?? "", t));
  }],
  [pattern("donut_r", 2), ([od, id]) => new Annulus(0, 0, od / 2, Math.min(id, od) / 2)],
  [pattern("donut_o", 3), ([w, h, lw], _m, t) => ring(ovalPoints(w, h, t), ovalPoints(w - 2 * lw, h - 2 * lw, t))],
  [pattern("(?:thr|ths)", 5), ([od, id, angle, n, gap], _m, t) => ring(circlePoints(0, 0, od / 2, t), circlePoints(0, 0, id / 2, t), spokeGaps(od, angle, n, gap))],
  [pattern("(?:s_ths|s_tho|s_thr)", 5, "(?:xr" + NUM + "(?:x(\\d+))?)?"), ([os, is, angle, n, gap, r], m, t) =>
    ring(cornerPoints(os, os, r ?? 0, true, m[7] ?? "", t), cornerPoints(is, is, Math.max(0, (r ?? 0) - (os - is) / 2), true, m[7] ?? "", t), spokeGaps(os, angle, n, gap))],
  [pattern("sr_ths", 5), ([os, id, angle, n, gap], _m, t) => ring(rectPoints(os, os), circlePoints(0, 0, id / 2, t), spokeGaps(os, angle, n, gap))],
  [pattern("(?:rc_ths|rc_tho)", 6, "(?:xr" + NUM + "(?:x(\\d+))?)?"), ([w, h, angle, n, gap, air, r], m, t) =>
    ring(cornerPoints(w, h, r ?? 0, true, m[8] ?? "", t), cornerPoints(w - 2 * air, h - 2 * air, Math.max(0, (r ?? 0) - air), true, m[8] ?? "", t), spokeGaps(Math.max(w, h), angle, n, gap))],
  [pattern("(?:o_ths|oblong_ths)", 6, "(?:x[rs])?"), ([w, h, angle, n, gap, lw], _m, t) => ring(ovalPoints(w, h, t), ovalPoints(w - 2 * lw, h - 2 * lw, t), spokeGaps(Math.max(w, h), angle, n, gap))],
  [pattern("rect", 2, "xr" + NUM + "(?:x(\\d+))?"), ([w, h, r], m, t) => new ConvexPolygon(cornerPoints(w, h, r, true, m[4] ?? "", t))],
  [pattern("rect", 2, "xc" + NUM + "(?:x(\\d+))?"), ([w, h, c], m) => new ConvexPolygon(chamferPoints(w, h, Math.max(0, Math.min(c, w / 2, h / 2)), m[4] || "1234"))],
  [pattern("rect", 2), ([w, h]) => new ConvexPolygon(rectPoints(w, h))],
  [pattern("oval_h", 2), ([w, h], _m, t) => {
    // A rectangle with one end rounded: the round end on the right.
    const r = h / 2;
    const arc = circlePoints(0, 0, r, t).filter((p) => p.x >= 0).map((p) => ({ x: p.x + w / 2 - r, y: p.y }));
    return new ConvexPolygon([{ x: -w / 2, y: -r }, ...arc.sort((a, b) => a.y - b.y), { x: -w / 2, y: r }]);
  }],
  [pattern("oval", 2), ([w, h]) => oval(w, h)],
  [pattern("di", 2), ([w, h]) => new ConvexPolygon([{ x: 0, y: -h / 2 }, { x: w / 2, y: 0 }, { x: 0, y: h / 2 }, { x: -w / 2, y: 0 }])],
  [pattern("oct", 3), ([w, h, r]) => new ConvexPolygon(chamferPoints(w, h, Math.max(0, Math.min(r, w / 2, h / 2)), "1234"))],
  [pattern("hex_l", 3), ([w, h, r]) => new ConvexPolygon([{ x: -w / 2, y: 0 }, { x: -w / 2 + r, y: -h / 2 }, { x: w / 2 - r, y: -h / 2 }, { x: w / 2, y: 0 }, { x: w / 2 - r, y: h / 2 }, { x: -w / 2 + r, y: h / 2 }])],
  [pattern("hex_s", 3), ([w, h, r]) => new ConvexPolygon([{ x: 0, y: -h / 2 }, { x: w / 2, y: -h / 2 + r }, { x: w / 2, y: h / 2 - r }, { x: 0, y: h / 2 }, { x: -w / 2, y: h / 2 - r }, { x: -w / 2, y: -h / 2 + r }])],
  [pattern("tri", 2), ([b, h]) => new ConvexPolygon([{ x: -b / 2, y: -h / 2 }, { x: b / 2, y: -h / 2 }, { x: 0, y: h / 2 }])],
  [pattern("el", 2), ([w, h], _m, t) => new ConvexPolygon(ellipsePoints(w, h, t))],
  [pattern("bfr", 1), ([d], _m, t) => {
    // Two opposite quarters of the disc.
    const n = Math.max(2, Math.ceil(circlePoints(0, 0, d / 2, t).length / 4));
    const quarter = (from: number) => [{ x: 0, y: 0 }, ...Array.from({ length: n + 1 }, (_, k) => {
      const a = from + (Math.PI / 2) * (k / n);
      return { x: (d / 2) * Math.cos(a), y: (d / 2) * Math.sin(a) };
    })];
    return new Region([{ hole: false, points: quarter(0) }, { hole: false, points: quarter(Math.PI) }]);
  }],
  [pattern("bfs", 1), ([s]) => new Region([{ hole: false, points: rectPoints(s / 2, s / 2, s / 4, s / 4) }, { hole: false, points: rectPoints(s / 2, s / 2, -s / 4, -s / 4) }])],
  [pattern("hplate", 3), ([w, h, c]) => new ConvexPolygon([{ x: -w / 2, y: -h / 2 }, { x: w / 2 - c, y: -h / 2 }, { x: w / 2, y: 0 }, { x: w / 2 - c, y: h / 2 }, { x: -w / 2, y: h / 2 }])],
  [pattern("rhplate", 3), ([w, h, c]) => new Region([{ hole: false, points: [{ x: -w / 2, y: -h / 2 }, { x: w / 2, y: -h / 2 }, { x: w / 2 - c, y: 0 }, { x: w / 2, y: h / 2 }, { x: -w / 2, y: h / 2 }] }])],
  [pattern("cross", 6, "(?:x[rs])?"), ([w, h, hs, vs]) => new Region([{ hole: false, points: rectPoints(w, hs) }, { hole: false, points: rectPoints(vs, h) }])],
  [pattern("hole", 4), ([d]) => new Disc(0, 0, d / 2)],
  [pattern("null", 1), () => new ShapeGroup([])],
  [/^null$/, () => new ShapeGroup([])],
  [pattern("s", 1), ([s]) => new ConvexPolygon(rectPoints(s, s))],
  [pattern("r", 1), ([d]) => new Disc(0, 0, d / 2)],
];

/** Numbers of a symbol name that count as lengths (thermal angles and spoke counts do not). */
const UNITLESS: [RegExp, number[]][] = [
  [/^(?:thr|ths|s_ths|s_tho|s_thr|sr_ths)/, [2, 3]],
  [/^(?:rc_ths|rc_tho|o_ths|oblong_ths)/, [2, 3]],
];

/**
 * The shape of a standard symbol, about its origin, in millimetres; `unit` turns the name's
 * numbers into millimetres; `tolerance` is how far a chord may stray from a curve.
 */
export function standardSymbolShape(name: string, unit: number, tolerance: number): Shape | null {
  const text = name.trim().toLowerCase();
  for (const [re, build] of STANDARD) {
    const m = re.exec(text);
    if (!m) continue;
    const unitless = UNITLESS.find(([head]) => head.test(text))?.[1] ?? [];
    const values = m
      .slice(1)
      .map((v, i) => (v === undefined || !/^[\d.]/.test(v) ? undefined : unitless.includes(i) ? Number(v) : Number(v) * unit))
      .filter((v): v is number => v !== undefined);
    if (!values.every((v) => Number.isFinite(v) && v >= 0)) return null;
    return build(values, m, tolerance);
  }
  return null;
}
