// The drawn features of each layer of one step of an ODB++ archive, in millimetres and in file
// order: pads take their symbol's shape (standard or the job's own), lines and arcs the stroke
// of theirs, surfaces are islands minus their holes, and `N` features erase. Drill layers give
// the holes that cut the layers between their start and end rows.
import { entryText, readArchive, type ArchiveEntry, type ArchiveFile } from "@/import/archive";
import { isDrillLayerName, isOdbStep, layerFeatureEntries, readOdbBoardLayers, resolveOdbStep, unitsWord, type OdbJobUnit } from "@/import/odb";
import { arcDirection } from "@/import/odb/readers/arc";

import { arcPoints, Region, ShapeGroup, strokeShape, type Contour, type Point, type Shape } from "./shapes";
import { standardSymbolShape } from "./symbols";

const MATRIX_PATH = /(?:^|\/)matrix\/matrix$/i;
const FEATURES_PATH = /(?:^|\/)steps\/([^/]+)\/layers\/([^/]+)\/features$/i;
const SYMBOL_PATH = /(?:^|\/)symbols\/([^/]+)\/features$/i;
/** User symbols may place user symbols; deeper than this is a loop. */
const MAX_SYMBOL_DEPTH = 4;

export interface DrawnFeature {
  shape: Shape;
  /** `N` polarity: the feature takes material away. */
  erase: boolean;
  /** Where the shape's origin is placed. */
  x: number;
  y: number;
}

export interface OdbLayerFeatures {
  /** The features in file order; empty when they went to a sink as they were read. */
  features: DrawnFeature[];
  /** How many features were read. */
  drawn: number;
  /** A negative layer (a plane) draws its clearances: it holds material where nothing is drawn. */
  negative?: boolean;
  /** Records not drawn: text, barcodes, symbols the job does not define, numbers that do not read. */
  skipped: number;
}

/** What reading a features text needs beyond the text. */
export interface FeatureReadContext {
  /** How far a chord may stray from a curve, in millimetres. */
  tolerance: number;
  /** The unit of a file that states none. */
  jobUnit: OdbJobUnit;
  /** A user symbol's shape about its origin, by name; null when the job has none of that name. */
  userSymbol?: (name: string, depth: number) => Shape | null;
  depth?: number;
}

/** Where the fields of the record being read lie in the text; reused from record to record, as a layer has hundreds of thousands. */
class Fields {
  from = new Int32Array(16);
  to = new Int32Array(16);
  count = 0;
  constructor(readonly text: string) {}

  /** The whitespace-separated fields from `start` to `end`, up to the record's attribute part. */
  read(start: number, end: number): void {
    const text = this.text;
    this.count = 0;
    let i = start;
    while (i < end) {
      let c = text.charCodeAt(i);
      while (i < end && (c === 0x20 || c === 0x09 || c === 0x0d)) c = text.charCodeAt(++i);
      if (i >= end || c === 0x3b /* ; */) break;
      const from = i;
      while (i < end && c !== 0x20 && c !== 0x09 && c !== 0x0d && c !== 0x3b) c = text.charCodeAt(++i);
      if (this.count === this.from.length) {
        const grow = (a: Int32Array) => Int32Array.from({ length: a.length * 2 }, (_, k) => a[k] ?? 0);
        this.from = grow(this.from);
        this.to = grow(this.to);
      }
      this.from[this.count] = from;
      this.to[this.count++] = i;
      if (c === 0x3b) break;
    }
  }

  field(k: number): string | undefined {
    return k < this.count ? this.text.slice(this.from[k], this.to[k]) : undefined;
  }

  /** The field as a number, NaN when it is missing or does not read as one. */
  num(k: number): number {
    return k < this.count ? decimal(this.text, this.from[k], this.to[k]) : NaN;
  }

  /** The field's one letter, upper-cased; 0 when it is missing or longer. */
  letter(k: number): number {
    if (k >= this.count || this.to[k] - this.from[k] !== 1) return 0;
    const c = this.text.charCodeAt(this.from[k]);
    return c >= 0x61 && c <= 0x7a ? c - 0x20 : c;
  }

  /** The field as a small whole number written without leading zeros (symbol serials, orientation codes), else -1. */
  whole(k: number): number {
    const length = this.to[k] - this.from[k];
    if (k >= this.count || length > 6 || (length > 1 && this.text.charCodeAt(this.from[k]) === 0x30)) return -1;
    let v = 0;
    for (let i = this.from[k]; i < this.to[k]; i++) {
      const c = this.text.charCodeAt(i) - 0x30;
      if (c < 0 || c > 9) return -1;
      v = v * 10 + c;
    }
    return v;
  }
}

const POW10 = Array.from({ length: 23 }, (_, k) => 10 ** k);

/**
 * The number the text from `start` to `end` holds, as `Number` reads it. Plain decimals of up
 * to 15 digits are read here, the digits as a whole number over a power of ten (both exact, so
 * the quotient is the correctly rounded value); anything else goes to `Number`.
 */
function decimal(text: string, start: number, end: number): number {
  let i = start;
  let c = text.charCodeAt(i);
  const negative = c === 0x2d;
  if (negative || c === 0x2b) i++;
  let whole = 0;
  let digits = 0;
  let places = -1;
  for (; i < end; i++) {
    c = text.charCodeAt(i);
    if (c >= 0x30 && c <= 0x39) {
      whole = whole * 10 + (c - 0x30);
      digits++;
      if (places >= 0) places++;
    } else if (c === 0x2e && places < 0) places = 0;
    else return Number(text.slice(start, end));
  }
  if (digits === 0 || digits > 15) return Number(text.slice(start, end));
  const v = places > 0 ? whole / POW10[places] : whole;
  return negative ? -v : v;
}

/** Mirror and clockwise turn of an orientation field: 0-7 are quarter turns (4-7 mirrored), 8 and 9 take an angle. */
function orientation(t: Fields, at: number): { mirror: boolean; angleCw: number } | null {
  const code = at >= t.count ? 0 : t.num(at);
  if (code === 8 || code === 9) {
    const angle = t.num(at + 1);
    return Number.isFinite(angle) ? { mirror: code === 9, angleCw: angle } : null;
  }
  if (!Number.isInteger(code) || code < 0 || code > 7) return null;
  return { mirror: code >= 4, angleCw: (code % 4) * 90 };
}

/** Two letters of a record keyword as one number, as `kind` gives them. */
const KEY = (word: string) => (word.length === 1 ? word.charCodeAt(0) : word.charCodeAt(0) * 256 + word.charCodeAt(1));
const [OB, OS, OC, OE, SE, P, L, A, S, T, B] = ["OB", "OS", "OC", "OE", "SE", "P", "L", "A", "S", "T", "B"].map(KEY);

/** Takes each feature as it is read, so a large layer is drawn without being held. */
export type FeatureSink = (shape: Shape, erase: boolean, x: number, y: number) => void;

export function readFeaturesText(text: string, context: FeatureReadContext, sink?: FeatureSink): OdbLayerFeatures {
  const word = unitsWord(text);
  const inch = word === "INCH" || (word !== "MM" && context.jobUnit === "INCH");
  const scale = inch ? 25.4 : 1;
  const { tolerance } = context;
  const symbolNames = new Map<string, { name: string; unit: number }>();
  const symbols = new Map<string, Shape | null>();
  const placed = new Map<string, Shape>();
  const out: OdbLayerFeatures = { features: [], drawn: 0, skipped: 0 };
  const symbol = (index: string): Shape | null => {
    let shape = symbols.get(index);
    if (shape !== undefined) return shape;
    const entry = symbolNames.get(index);
    shape = entry ? standardSymbolShape(entry.name, entry.unit, tolerance) : null;
    if (!shape && entry && context.userSymbol && (context.depth ?? 0) < MAX_SYMBOL_DEPTH) shape = context.userSymbol(entry.name, (context.depth ?? 0) + 1);
    symbols.set(index, shape);
    return shape;
  };
  // The symbol a field names, by its serial number when it is one (no text is cut for it).
  const bySerial: (Shape | null | undefined)[] = [];
  const symbolAt = (t: Fields, k: number): Shape | null => {
    const serial = t.whole(k);
    if (serial < 0) return symbol(t.field(k) ?? "");
    const known = bySerial[serial];
    return known !== undefined ? known : (bySerial[serial] = symbol(t.field(k)!));
  };
  /** A feature of the polarity in field `k` (P when there is none); any other polarity is not drawn. */
  const add = (shape: Shape, t: Fields | string, k: number, x = 0, y = 0) => {
    const p = typeof t === "string" ? (t.length === 1 ? t.toUpperCase().charCodeAt(0) : 0) : k >= t.count ? P : t.letter(k);
    if (p !== P && p !== 0x4e /* N */) {
      out.skipped++;
      return;
    }
    const erase = p !== P;
    out.drawn++;
    if (sink) sink(shape, erase, x, y);
    else out.features.push({ shape, erase, x, y });
  };

  let surface: { polarity: string; contours: Contour[]; current: Point[] | null; hole: boolean } | null = null;
  const closeContour = () => {
    if (surface?.current && surface.current.length >= 3) surface.contours.push({ points: surface.current, hole: surface.hole });
    if (surface) surface.current = null;
  };

  const t = new Fields(text);
  for (let start = 0; start < text.length; ) {
    let end = text.indexOf("\n", start);
    if (end < 0) end = text.length;
    const lineStart = start;
    start = end + 1;
    t.read(lineStart, end);
    if (t.count === 0) continue;
    const first = text.charCodeAt(t.from[0]);
    if (first === 0x23 /* # */ || first === 0x40 /* @ */ || first === 0x26 /* & */) continue;
    if (first === 0x24 /* $ */) {
      // "$n name", with an "I" or "M" after the name when its sizes are not in the file's unit.
      const unitWord = t.letter(2);
      const symbolInch = unitWord === 0x49 /* I */ ? true : unitWord === 0x4d /* M */ ? false : inch;
      if (t.count > 1) symbolNames.set(t.field(0)!.slice(1), { name: t.field(1)!, unit: symbolInch ? 0.0254 : 0.001 });
      continue;
    }
    // Record keywords are one or two letters, in either case.
    const length = t.to[0] - t.from[0];
    const kind = length === 1 ? t.letter(0) : length === 2 ? upper(text, t.from[0]) * 256 + upper(text, t.from[0] + 1) : -1;
    if (surface) {
      if (kind === OB) {
        closeContour();
        const x = t.num(1) * scale;
        const y = t.num(2) * scale;
        if (Number.isFinite(x) && Number.isFinite(y)) {
          surface.current = [{ x, y }];
          surface.hole = t.letter(3) === 0x48 /* H */;
        }
        continue;
      }
      if (kind === OS && surface.current) {
        const x = t.num(1) * scale;
        const y = t.num(2) * scale;
        if (Number.isFinite(x) && Number.isFinite(y)) surface.current.push({ x, y });
        continue;
      }
      if (kind === OC && surface.current) {
        const x = t.num(1) * scale;
        const y = t.num(2) * scale;
        const cx = t.num(3) * scale;
        const cy = t.num(4) * scale;
        if (Number.isFinite(x) && Number.isFinite(y) && Number.isFinite(cx) && Number.isFinite(cy)) {
          const from = surface.current[surface.current.length - 1];
          const clockwise = arcDirection(t.field(5), t.field(6)) ?? true;
          for (const p of arcPoints(from, { x, y }, { x: cx, y: cy }, clockwise, tolerance)) surface.current.push(p);
        }
        continue;
      }
      if (kind === OE) {
        closeContour();
        continue;
      }
      if (kind === SE) {
        closeContour();
        if (surface.contours.length > 0) add(new Region(surface.contours), surface.polarity, 0);
        surface = null;
        continue;
      }
    }
    switch (kind) {
      case P: {
        // P x y sym polarity dcode orient, or with the resize form: P x y -1 sym resize polarity dcode orient.
        const resized = t.count > 3 && t.to[3] - t.from[3] === 2 && text.startsWith("-1", t.from[3]);
        const at = resized ? 4 : 3;
        const x = t.num(1) * scale;
        const y = t.num(2) * scale;
        const factor = resized ? t.num(5) : 1;
        const orientAt = at + (resized ? 4 : 3);
        const shape = at < t.count ? symbolAt(t, at) : null;
        // Most pads are placed as their symbol is: orientation 0 and no resize.
        const plain = !resized && (orientAt >= t.count || t.whole(orientAt) === 0);
        const o = plain ? null : orientation(t, orientAt);
        if (!shape || (!plain && !o) || !Number.isFinite(x) || !Number.isFinite(y) || !(factor > 0 && Number.isFinite(factor))) {
          out.skipped++;
          break;
        }
        let turned = shape;
        if (o) {
          const key = `${t.field(at)}|${o.mirror}|${o.angleCw}|${factor}`;
          let known = placed.get(key);
          if (!known) {
            known = o.mirror || o.angleCw !== 0 || factor !== 1 ? shape.transformed({ mirror: o.mirror, angleCw: o.angleCw, scale: factor }) : shape;
            placed.set(key, known);
          }
          turned = known;
        }
        add(turned, t, at + (resized ? 2 : 1), x, y);
        break;
      }
      case L: {
        const x0 = t.num(1) * scale;
        const y0 = t.num(2) * scale;
        const x1 = t.num(3) * scale;
        const y1 = t.num(4) * scale;
        const pen = t.count > 5 ? symbolAt(t, 5) : null;
        if (!pen || !(Number.isFinite(x0) && Number.isFinite(y0) && Number.isFinite(x1) && Number.isFinite(y1))) {
          out.skipped++;
          break;
        }
        add(strokeShape(pen, x0, y0, x1, y1, tolerance), t, 6);
        break;
      }
      case A: {
        const [x0, y0, x1, y1, cx, cy] = [1, 2, 3, 4, 5, 6].map((k) => t.num(k) * scale);
        const pen = t.count > 7 ? symbolAt(t, 7) : null;
        if (!pen || ![x0, y0, x1, y1, cx, cy].every(Number.isFinite)) {
          out.skipped++;
          break;
        }
        const clockwise = arcDirection(t.field(10), undefined) ?? true;
        let from = { x: x0, y: y0 };
        const strokes: { shape: Shape; erase: boolean }[] = [];
        for (const p of arcPoints(from, { x: x1, y: y1 }, { x: cx, y: cy }, clockwise, tolerance)) {
          strokes.push({ shape: strokeShape(pen, from.x, from.y, p.x, p.y, tolerance), erase: false });
          from = p;
        }
        add(strokes.length === 1 ? strokes[0].shape : new ShapeGroup(strokes), t, 8);
        break;
      }
      case S:
        surface = { polarity: t.field(1) ?? "P", contours: [], current: null, hole: false };
        break;
      case T:
      case B:
        // Text and barcodes are left out: their strokes need the job's fonts.
        out.skipped++;
        break;
    }
  }
  return out;
}

/** The letter at `at`, upper-cased. */
function upper(text: string, at: number): number {
  const c = text.charCodeAt(at);
  return c >= 0x61 && c <= 0x7a ? c - 0x20 : c;
}

/** One layer of the job's matrix. */
export interface MatrixLayer {
  row: number;
  type: string;
  negative: boolean;
  startName: string;
  endName: string;
}

/** The feature layers of the archive's board step, read on demand. */
export interface OdbLayerSet {
  /** Feature entries by layer name as the archive spells it, in archive order. */
  layers: Map<string, ArchiveEntry[]>;
  /** Matrix layers by lower-cased name. */
  matrix: Map<string, MatrixLayer>;
  jobUnit: OdbJobUnit;
  /** User symbol entries by lower-cased name. */
  symbols: Map<string, ArchiveEntry>;
}

/** What the import read of the job and stored with the board. */
export interface OdbJobReading {
  /** The step the board came from; without it, the step the import would choose. */
  step?: string;
  /** The job's unit as the import detected it ("INCH" or "MM"); without it, the first one a features file of the step states. */
  unit?: string;
}

export async function readOdbLayerSet(file: ArchiveFile, job: OdbJobReading = {}): Promise<OdbLayerSet> {
  // Only the features members, the job's symbols and the matrix are needed; the rest are listed without their bytes.
  const entries = await readArchive(file, { select: (path) => FEATURES_PATH.test(path) || SYMBOL_PATH.test(path) || MATRIX_PATH.test(path) });
  const matrix = new Map<string, MatrixLayer>();
  for (const [name, l] of readOdbBoardLayers(entries)) {
    matrix.set(name, { row: l.row, type: l.type, negative: l.negative, startName: l.startName, endName: l.endName });
  }
  const symbols = new Map<string, ArchiveEntry>();
  for (const entry of entries) {
    const m = SYMBOL_PATH.exec(entry.path);
    if (m && !FEATURES_PATH.test(entry.path)) symbols.set(m[1].toLowerCase(), entry);
  }
  const step = resolveOdbStep(entries.map((e) => e.path), job.step);
  const layers = layerFeatureEntries(entries, step);
  let jobUnit: OdbJobUnit | undefined = job.unit === "INCH" || job.unit === "MM" ? job.unit : undefined;
  for (const entry of entries) {
    if (jobUnit !== undefined || step === undefined) break;
    const match = FEATURES_PATH.exec(entry.path);
    if (!match || !isOdbStep(match[1], step)) continue;
    const word = unitsWord(entryText(entry).slice(0, 4096));
    if (word === "INCH" || word === "MM") jobUnit = word;
  }
  return { layers, matrix, jobUnit: jobUnit ?? "INCH", symbols };
}

/** A reader of user symbols that reads each once. */
function userSymbolReader(set: OdbLayerSet, tolerance: number): (name: string, depth: number) => Shape | null {
  const known = new Map<string, Shape | null>();
  const read = (name: string, depth: number): Shape | null => {
    const key = name.toLowerCase();
    if (known.has(key)) return known.get(key)!;
    const entry = set.symbols.get(key);
    known.set(key, null);
    if (!entry) return null;
    const drawn = readFeaturesText(entryText(entry), { tolerance, jobUnit: set.jobUnit, userSymbol: read, depth });
    const shape = new ShapeGroup(
      drawn.features.map((f) => ({ shape: f.x === 0 && f.y === 0 ? f.shape : f.shape.transformed({ mirror: false, angleCw: 0, scale: 1, dx: f.x, dy: f.y }), erase: f.erase })),
    );
    known.set(key, shape);
    return shape;
  };
  return read;
}

/** The features of one archive layer (to `sink` as they are read, when given), with its matrix polarity. */
export function readLayerFeatures(set: OdbLayerSet, layer: string, tolerance: number, sink?: FeatureSink): OdbLayerFeatures {
  const userSymbol = userSymbolReader(set, tolerance);
  const out: OdbLayerFeatures = { features: [], drawn: 0, skipped: 0, negative: set.matrix.get(layer.toLowerCase())?.negative ?? false };
  for (const entry of set.layers.get(layer) ?? []) {
    const read = readFeaturesText(entryText(entry), { tolerance, jobUnit: set.jobUnit, userSymbol }, sink);
    // One element at a time: a layer holds hundreds of thousands of features, more than a call's arguments can.
    for (const f of read.features) out.features.push(f);
    out.drawn += read.drawn;
    out.skipped += read.skipped;
  }
  return out;
}

/** Drill layers by the matrix type, else by their usual names. */
export function isDrillLayer(set: OdbLayerSet, layer: string): boolean {
  const type = set.matrix.get(layer.toLowerCase())?.type;
  return type !== undefined && type !== "" ? type === "DRILL" : isDrillLayerName(layer);
}

/**
 * The drilled holes and slots that cut an archive layer: those of every drill layer whose rows
 * from start to end hold the layer's row (a drill layer that names no span goes through all).
 */
export function drillFeaturesFor(set: OdbLayerSet, layer: string, tolerance: number): DrawnFeature[] {
  const row = set.matrix.get(layer.toLowerCase())?.row;
  const out: DrawnFeature[] = [];
  for (const name of set.layers.keys()) {
    if (!isDrillLayer(set, name)) continue;
    const drill = set.matrix.get(name.toLowerCase());
    const from = drill ? set.matrix.get(drill.startName)?.row : undefined;
    const to = drill ? set.matrix.get(drill.endName)?.row : undefined;
    if (row !== undefined && Number.isFinite(row) && from !== undefined && to !== undefined && (row < Math.min(from, to) || row > Math.max(from, to))) continue;
    for (const f of readLayerFeatures(set, name, tolerance).features) if (!f.erase) out.push(f);
  }
  return out;
}
