// The preview's components as they cross from the worker to the page: columns of numbers in
// typed arrays (handed over, not copied), each distinct part number, package, footprint and
// description once (most parts of a board share them), the reference designators as they are,
// and each distinct outline once with its points as numbers. A message of 10,000 component
// objects and their outline points makes the page rebuild every object one property at a time on
// its own thread; from columns the page builds the same objects itself, outlines shared where the
// worker's were shared. Components of any other shape (a field this format does not know) cross
// as they are.
import type { BoardSide, GeoPoint } from "@/project/types";
import type { OdbPreviewComponent } from "../domain/diagnostics";

export interface PackedComponents {
  count: number;
  /** Per component: x, y, rotation, height, sizeX, sizeY. */
  numbers: Float64Array;
  /** Per component: which optional fields it has, its side and shape hint (FLAG_*). */
  flags: Uint8Array;
  /** Per component: the indices in `strings` of packageType, partNumber, footprint ("" when null), description ("" when absent). */
  texts: Int32Array;
  /** Each distinct text once, in the order of first use. */
  strings: string[];
  /** Per component: its refDes, as it is: no two components share one, so a table would only cost. */
  refDes: string[];
  /** Per component: its outline's index in the outline table, -1 for none. */
  outline: Int32Array;
  /** Per outline: its loop count, then each loop's point count. */
  loops: Int32Array;
  /** Per point: which optional fields it has (NUMBER_FIELDS bits, LARGE_ARC, SMALL_ARC). */
  pointFlags: Uint8Array;
  /** Per point: x, y, then its optional numbers in NUMBER_FIELDS order. */
  pointValues: Float64Array;
}

const NUMBERS = 6;
const TEXTS = 4;
const HAS_HEIGHT = 1, HAS_SIZE_X = 2, HAS_SIZE_Y = 4, HAS_DESCRIPTION = 8, HAS_FOOTPRINT = 16, BOTTOM = 32, CIRCLE = 64, HAS_SHAPE = 128;
const COMPONENT_KEYS = new Set([
  "packageType", "partNumber", "refDes", "x", "y", "rotation", "side", "height", "footprint", "description",
  "geometry", "sizeX", "sizeY", "shapeHint", "active", "visible",
]);
// A point's optional numbers, flagged by bits 0 to 3; its arc flag by bit 4 (true) or 5 (false).
const NUMBER_FIELDS = ["angle", "arcCenterX", "arcCenterY", "id"] as const;
const POINT_KEYS = new Set(["x", "y", ...NUMBER_FIELDS, "largeArc"]);
const LARGE_ARC = 1 << 4, SMALL_ARC = 1 << 5;

const isNumber = (v: unknown): v is number => typeof v === "number";
const optionalNumber = (v: unknown) => v === undefined || isNumber(v);

function packable(c: OdbPreviewComponent): boolean {
  for (const key in c) if (!COMPONENT_KEYS.has(key)) return false;
  return (
    typeof c.packageType === "string" && typeof c.partNumber === "string" && typeof c.refDes === "string" &&
    isNumber(c.x) && isNumber(c.y) && isNumber(c.rotation) && (c.side === "TOP" || c.side === "BOTTOM") &&
    optionalNumber(c.height) && optionalNumber(c.sizeX) && optionalNumber(c.sizeY) &&
    (c.footprint === null || typeof c.footprint === "string") &&
    (c.description === undefined || typeof c.description === "string") &&
    (c.shapeHint === undefined || c.shapeHint === "rect" || c.shapeHint === "circle") &&
    c.active === true && c.visible === true &&
    // Keys present with the value undefined would not survive as such.
    !("height" in c && c.height === undefined) && !("sizeX" in c && c.sizeX === undefined) &&
    !("sizeY" in c && c.sizeY === undefined) && !("description" in c && c.description === undefined) &&
    !("shapeHint" in c && c.shapeHint === undefined)
  );
}

function packablePoint(p: GeoPoint): boolean {
  if (typeof p !== "object" || p === null || !isNumber(p.x) || !isNumber(p.y)) return false;
  for (const key in p) {
    if (!POINT_KEYS.has(key)) return false;
    const v = (p as unknown as Record<string, unknown>)[key];
    if (key === "largeArc" ? typeof v !== "boolean" : !isNumber(v)) return false;
  }
  return true;
}

/**
 * The components as columns, and the buffers to hand over with them; null when a component or
 * outline point has a field or value the columns cannot carry exactly.
 */
export function packComponents(components: readonly OdbPreviewComponent[]): { packed: PackedComponents; transfer: ArrayBuffer[] } | null {
  const count = components.length;
  const numbers = new Float64Array(count * NUMBERS);
  const flags = new Uint8Array(count);
  const texts = new Int32Array(count * TEXTS);
  const strings: string[] = [];
  const refDes: string[] = new Array(count);
  const stringIndex = new Map<string, number>();
  const textIndex = (t: string) => {
    let k = stringIndex.get(t);
    if (k === undefined) {
      k = strings.length;
      strings.push(t);
      stringIndex.set(t, k);
    }
    return k;
  };
  const outline = new Int32Array(count);
  const outlines = new Map<GeoPoint[][], number>();
  const loops: number[] = [];
  const pointFlags: number[] = [];
  const pointValues: number[] = [];
  for (let i = 0; i < count; i++) {
    const c = components[i];
    if (!packable(c)) return null;
    const n = i * NUMBERS;
    numbers[n] = c.x;
    numbers[n + 1] = c.y;
    numbers[n + 2] = c.rotation;
    let f = c.side === "BOTTOM" ? BOTTOM : 0;
    if (c.height !== undefined) (f |= HAS_HEIGHT), (numbers[n + 3] = c.height);
    if (c.sizeX !== undefined) (f |= HAS_SIZE_X), (numbers[n + 4] = c.sizeX);
    if (c.sizeY !== undefined) (f |= HAS_SIZE_Y), (numbers[n + 5] = c.sizeY);
    if (c.description !== undefined) f |= HAS_DESCRIPTION;
    if (c.footprint !== null) f |= HAS_FOOTPRINT;
    if (c.shapeHint !== undefined) f |= HAS_SHAPE | (c.shapeHint === "circle" ? CIRCLE : 0);
    flags[i] = f;
    const t = i * TEXTS;
    texts[t] = textIndex(c.packageType);
    texts[t + 1] = textIndex(c.partNumber);
    texts[t + 2] = textIndex(c.footprint ?? "");
    texts[t + 3] = textIndex(c.description ?? "");
    refDes[i] = c.refDes;
    const g = c.geometry;
    if (g === null) {
      outline[i] = -1;
      continue;
    }
    if (!Array.isArray(g)) return null;
    let index = outlines.get(g);
    if (index === undefined) {
      index = outlines.size;
      outlines.set(g, index);
      loops.push(g.length);
      for (const loop of g) {
        if (!Array.isArray(loop)) return null;
        loops.push(loop.length);
        for (const p of loop) {
          if (!packablePoint(p)) return null;
          let pf = p.largeArc === undefined ? 0 : p.largeArc ? LARGE_ARC : SMALL_ARC;
          pointValues.push(p.x, p.y);
          NUMBER_FIELDS.forEach((key, k) => {
            const v = p[key];
            if (v === undefined) return;
            pf |= 1 << k;
            pointValues.push(v);
          });
          pointFlags.push(pf);
        }
      }
    }
    outline[i] = index;
  }
  const packed: PackedComponents = {
    count,
    numbers,
    flags,
    texts,
    strings,
    refDes,
    outline,
    loops: Int32Array.from(loops),
    pointFlags: Uint8Array.from(pointFlags),
    pointValues: Float64Array.from(pointValues),
  };
  const transfer = [packed.numbers, packed.flags, packed.texts, packed.outline, packed.loops, packed.pointFlags, packed.pointValues].map(
    (a) => a.buffer as ArrayBuffer,
  );
  return { packed, transfer };
}

function readOutlines(p: PackedComponents): GeoPoint[][][] {
  const table: GeoPoint[][][] = [];
  let at = 0;
  let point = 0;
  let value = 0;
  while (at < p.loops.length) {
    const loopCount = p.loops[at++];
    const g: GeoPoint[][] = [];
    for (let l = 0; l < loopCount; l++) {
      const pointCount = p.loops[at++];
      const loop: GeoPoint[] = [];
      for (let k = 0; k < pointCount; k++) {
        const pf = p.pointFlags[point++];
        const q: GeoPoint = { x: p.pointValues[value], y: p.pointValues[value + 1] };
        value += 2;
        if (pf & 1) q.angle = p.pointValues[value++];
        if (pf & 2) q.arcCenterX = p.pointValues[value++];
        if (pf & 4) q.arcCenterY = p.pointValues[value++];
        if (pf & 8) q.id = p.pointValues[value++];
        if (pf & LARGE_ARC) q.largeArc = true;
        else if (pf & SMALL_ARC) q.largeArc = false;
        loop.push(q);
      }
      g.push(loop);
    }
    table.push(g);
  }
  return table;
}

function wellFormed(p: PackedComponents): boolean {
  const n = p.count;
  return (
    Number.isInteger(n) && n >= 0 && p.numbers instanceof Float64Array && p.numbers.length === n * NUMBERS &&
    p.flags instanceof Uint8Array && p.flags.length === n && p.texts instanceof Int32Array && p.texts.length === n * TEXTS && Array.isArray(p.strings) &&
    Array.isArray(p.refDes) && p.refDes.length === n &&
    p.outline instanceof Int32Array && p.outline.length === n && p.loops instanceof Int32Array &&
    p.pointFlags instanceof Uint8Array && p.pointValues instanceof Float64Array
  );
}

function textAt(p: PackedComponents, at: number): string {
  const t = p.strings[p.texts[at]];
  if (typeof t !== "string") throw new Error("ODB preview worker sent components that could not be read");
  return t;
}

function refDesAt(p: PackedComponents, i: number): string {
  const t = p.refDes[i];
  if (typeof t !== "string") throw new Error("ODB preview worker sent components that could not be read");
  return t;
}

function outlineAt(outlines: GeoPoint[][][], index: number): GeoPoint[][] {
  const g = outlines[index];
  if (g === undefined) throw new Error("ODB preview worker sent components that could not be read");
  return g;
}

/** The components the columns hold, as the worker had them; throws on columns that do not fit. */
export function unpackComponents(p: PackedComponents): OdbPreviewComponent[] {
  if (!wellFormed(p)) throw new Error("ODB preview worker sent components that could not be read");
  const outlines = readOutlines(p);
  const out: OdbPreviewComponent[] = new Array(p.count);
  for (let i = 0; i < p.count; i++) {
    const n = i * NUMBERS;
    const t = i * TEXTS;
    const f = p.flags[i];
    const index = p.outline[i];
    const c: OdbPreviewComponent = {
      packageType: textAt(p, t),
      partNumber: textAt(p, t + 1),
      refDes: refDesAt(p, i),
      x: p.numbers[n],
      y: p.numbers[n + 1],
      rotation: p.numbers[n + 2],
      side: (f & BOTTOM ? "BOTTOM" : "TOP") as BoardSide,
      footprint: f & HAS_FOOTPRINT ? textAt(p, t + 2) : null,
      geometry: index < 0 ? null : outlineAt(outlines, index),
      active: true,
      visible: true,
    };
    if (f & HAS_HEIGHT) c.height = p.numbers[n + 3];
    if (f & HAS_DESCRIPTION) c.description = textAt(p, t + 3);
    if (f & HAS_SIZE_X) c.sizeX = p.numbers[n + 4];
    if (f & HAS_SIZE_Y) c.sizeY = p.numbers[n + 5];
    if (f & HAS_SHAPE) c.shapeHint = f & CIRCLE ? "circle" : "rect";
    out[i] = c;
  }
  return out;
}
