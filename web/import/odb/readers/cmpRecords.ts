// Component placement files of every shape layout tools write: standard CMP records, key=value
// records, a header with a separate location line, and short "C" records, with their PRP
// properties and TOP toeprints.
import { tokenizeLine } from "@/import/archive";
import type { BoardSide } from "@/project/types";
import type { BoardOutlinePoint } from "@/project/types";
import { isWithinModelReach } from "@/project/modelReach";
import type { OdbRotationMode, ReaderReport } from "../domain/diagnostics";
import { scorePartNumberHint, betterHint } from "./hints";
import { generatedName, isSideWord, keyBeforeEquals, recordRotation, sideOfValue, sideOfWord, standardRecord } from "./standardCmpRecord";
import { isPropertyLine, isTrimCode, newLineSpans, propertySpans, spanNumber, toeprintSpans } from "./lineScan";
import { inchOrMmFactor, isPlainDecimal, unknownUnitMessage, type OdbJobUnit } from "./text";

export interface OdbPlacementRecord {
  refDes: string;
  pkg: string;
  partNumberHint: string;
  cmpPkgIndex?: string;
  x: number;
  y: number;
  rotation: number;
  side: BoardSide;
  height?: number;
  packageNameHint?: string;
  footprintHint?: string;
  cellNameHint?: string;
  cellClrTypeHint?: string;
  description?: string;
  manufacturerPartNumber?: string;
  partNo?: string;
  componentDeviceType?: string;
  topPins: { x: number; y: number }[];
  pkgGeometry?: BoardOutlinePoint[][];
  sizeX?: number;
  sizeY?: number;
  shapeHint?: "rect" | "circle";
}

/**
 * A record with every field present from the start: records of ten thousand components stay
 * one object shape, which keeps the readers' property access fast.
 */
function makeRecord(r: Omit<OdbPlacementRecord, "topPins" | "height">, height: number | undefined, f: number): OdbPlacementRecord {
  return {
    refDes: r.refDes,
    pkg: r.pkg,
    partNumberHint: r.partNumberHint,
    cmpPkgIndex: r.cmpPkgIndex,
    x: r.x * f,
    y: r.y * f,
    rotation: r.rotation,
    side: r.side,
    height,
    packageNameHint: undefined,
    footprintHint: undefined,
    cellNameHint: undefined,
    cellClrTypeHint: undefined,
    description: undefined,
    manufacturerPartNumber: undefined,
    partNo: undefined,
    componentDeviceType: undefined,
    topPins: [],
    pkgGeometry: undefined,
    sizeX: undefined,
    sizeY: undefined,
    shapeHint: undefined,
  };
}

export interface OdbLocation {
  x: number;
  y: number;
  rotation: number;
  side?: BoardSide;
}

const STEP_FOLDER = /(?:^|\/)steps\/[^/]+\//i;

/** The side a placement file's path implies: fabrication or comp_+_top / _bot layers. */
export function placementFileSide(path: string): BoardSide | undefined {
  // Only the part below the step folder names a layer: a job or step called "desktop_mb" or
  // "laptop" says nothing of the side.
  const inStep = STEP_FOLDER.exec(path);
  const lower = (inStep ? path.slice(inStep.index + inStep[0].length) : path).toLowerCase();
  if (lower.includes("layers/f.fab/")) return "TOP";
  if (lower.includes("layers/b.fab/")) return "BOTTOM";
  if (lower.includes("top")) return "TOP";
  if (lower.includes("bot")) return "BOTTOM";
  return undefined;
}

const num = (t: string | undefined) => {
  if (t === undefined || t === "") return null;
  const v = Number(t);
  return Number.isFinite(v) ? v : null;
};

export function parseOdbLocationLine(line: string, mode: OdbRotationMode): OdbLocation | null {
  const tokens = tokenizeLine(line.trim());
  if (tokens.length < 3) return null;
  const sideAt = tokens.findIndex(isSideWord);
  let picked: number[] | null = null;
  if (sideAt === 0) {
    const after = tokens.slice(1).map(num).filter((n): n is number => n !== null);
    if (after.length >= 2) picked = [after[0], after[1], after[2] ?? 0];
  } else if (sideAt > 0) {
    const before = tokens.slice(0, sideAt).map(num).filter((n): n is number => n !== null);
    if (before.length === 2) picked = [before[0], before[1], 0];
    else if (before.length >= 3) picked = before.slice(-3);
  }
  if (!picked) {
    const all = tokens.map(num).filter((n): n is number => n !== null);
    if (all.length < 2) return null;
    picked = [all[0], all[1], all[2] ?? 0];
  }
  const loc: OdbLocation = { x: picked[0], y: picked[1], rotation: recordRotation(picked[2], mode) };
  if (sideAt >= 0) loc.side = sideOfWord(tokens[sideAt]);
  return loc;
}

const ATTRIBUTE_NAME = /^@(\d+)[ \t]+([A-Za-z0-9_.-]+)/;

/** Attribute names of a file: "@<n> <name>" lines. */
export function readAttributeNames(text: string): Map<string, string> {
  const names = new Map<string, string>();
  for (const raw of text.split(/\r?\n/)) {
    const m = ATTRIBUTE_NAME.exec(raw.trim());
    if (m) names.set(m[1], m[2].toLowerCase());
  }
  return names;
}

// Patterns of the per-line paths live here: a literal in a loop is a new object on each pass.
const SHORT_RECORD = /^C(\s|$)/i;
const CMP_RECORD = /^CMP\b/i;
const DIGITS = /^\d+$/;

const HEIGHT_ATTRIBUTES = [".comp_height", ".comp_height_max", ".drc_max_height", ".drc_min_height"];

export function readComponentHeight(line: string, names: Map<string, string>, unitFactor: number): number | undefined {
  const semi = line.indexOf(";");
  if (semi < 0 || names.size === 0) return undefined;
  let best: { rank: number; value: number } | undefined;
  // The items between ";" and ",": "<n>=<value>" with blanks before the number only. Read by
  // index: a split and a match for each of ten thousand records cost more than the rest of them.
  const n = line.length;
  for (let start = semi + 1; start <= n; ) {
    let end = start;
    while (end < n) {
      const c = line.charCodeAt(end);
      if (c === 0x3b || c === 0x2c) break;
      end++;
    }
    const from = start;
    start = end + 1;
    let i = from;
    while (i < end && isTrimCode(line.charCodeAt(i))) i++;
    const digits = i;
    while (i < end && line.charCodeAt(i) >= 0x30 && line.charCodeAt(i) <= 0x39) i++;
    if (i === digits || i === end || line.charCodeAt(i) !== 0x3d /* = */) continue;
    const rank = HEIGHT_ATTRIBUTES.indexOf(names.get(line.slice(digits, i)) ?? "");
    if (rank < 0) continue;
    const v = Number(line.slice(i + 1, end).trim()) * unitFactor;
    if (!Number.isFinite(v) || v <= 0) continue;
    if (!best || rank < best.rank) best = { rank, value: v };
  }
  return best?.value;
}

const keyValuePattern = (keys: string) => new RegExp(`(?:^|[\\s;])(?:${keys})\\s*=\\s*(?:"([^"]*)"|'([^']*)'|([^\\s;"']*))`, "i");
const numericKeyPattern = (keys: string) => new RegExp(`(?:^|[\\s;])(?:${keys})\\s*=\\s*([-0-9.]+)`, "i");

// Compiled once: these run on every component line of a file.
const KEY = {
  x: numericKeyPattern("x"),
  y: numericKeyPattern("y"),
  rotation: numericKeyPattern("rot|rotation"),
  side: keyValuePattern("side"),
  refDes: keyValuePattern("REFDES"),
  ref: keyValuePattern("REF"),
  refDesOrRef: keyValuePattern("REFDES|REF"),
  pkg: keyValuePattern("PKG|PKG_NAME"),
  part: keyValuePattern("PART"),
  pkgOrPart: keyValuePattern("PKG|PKG_NAME|PART"),
};

const keyValue = (line: string, re: RegExp) => {
  const m = re.exec(line);
  if (!m) return undefined;
  const v = m[1] ?? m[2] ?? m[3] ?? "";
  return v === "" ? undefined : v;
};
const numericKey = (line: string, re: RegExp) => {
  const m = re.exec(line);
  return m ? num(m[1]) : null;
};

interface Header {
  refDes?: string;
  pkg?: string;
}

/**
 * Reads one placement file line by line, in order. A component header waits for its location
 * line; the property and toeprint lines met meanwhile belong to that component and are applied
 * once its record exists. A record whose position is not finite within 1 km in millimetres is
 * dropped and reported by its name; a CMP record whose numbers do not read is reported by its
 * name and line, and the lines that follow it build nothing until the next record.
 */
export function parseOdbPlacementFile(
  text: string,
  fileSide: BoardSide | undefined,
  mode: OdbRotationMode,
  jobUnit: OdbJobUnit = "INCH",
  report: ReaderReport = () => {},
  path = "A placement file",
): OdbPlacementRecord[] {
  const f = inchOrMmFactor(text, jobUnit, (word) => report(unknownUnitMessage(path, word), "UNITS_UNKNOWN"));
  // Attribute names ("@<n> <name>") precede the records that use them.
  const names = new Map<string, string>();
  const records: OdbPlacementRecord[] = [];
  let current: OdbPlacementRecord | null = null;
  let pending: Header | null = null;
  let pendingLines: string[] = [];
  const defaultSide = fileSide ?? "TOP";
  // Most parts of a board share their part numbers: each is scored once.
  const scores = new Map<string, number>();
  const score = (t: string) => {
    let v = scores.get(t);
    if (v === undefined) {
      v = scorePartNumberHint(t);
      scores.set(t, v);
    }
    return v;
  };

  const add = (r: Omit<OdbPlacementRecord, "topPins">, height = r.height) => {
    pending = null;
    if (pendingLines.length > 0) pendingLines = [];
    const rec = makeRecord(r, height, f);
    if (!isWithinModelReach(rec.x) || !isWithinModelReach(rec.y)) {
      report(`Component ${r.refDes} was dropped: its position is not a finite number within 1 km (1,000,000 mm).`);
      current = null;
      return;
    }
    if (rec.height !== undefined && !isWithinModelReach(rec.height)) {
      report(`Component ${r.refDes}: its height is not a finite number within 1 km (1,000,000 mm) and was not used.`);
      rec.height = undefined;
    }
    records.push(rec);
    current = rec;
  };
  const fromHeader = (h: Header, loc: OdbLocation) => {
    const name = h.refDes || h.pkg || `CMP_${records.length + 1}`;
    const lines = pendingLines;
    add({ refDes: name, pkg: h.pkg || h.refDes || name, partNumberHint: h.pkg || h.refDes || name, x: loc.x, y: loc.y, rotation: loc.rotation, side: loc.side ?? defaultSide });
    if (current) for (const l of lines) applyPropertyOrToeprint(current, l, f, score);
  };

  // Lines found by index: a file of ten thousand parts has a hundred thousand of them.
  let lineNumber = 0;
  for (let start = 0; start <= text.length; ) {
    let end = text.indexOf("\n", start);
    if (end < 0) end = text.length;
    const from = start;
    start = end + 1;
    lineNumber++;
    // Comments, properties and toeprints are most lines: one that starts and ends with a
    // printable character needs no trimming, and is read where it lies in the file.
    if (!pending && end > from) {
      const a = text.charCodeAt(from);
      const b = text.charCodeAt(end - 1);
      if (a > 0x20 && a < 0x7f && b > 0x20 && b < 0x7f) {
        if (a === 0x23 /* # */) continue;
        const lower = a | 0x20;
        if (lower === 0x70 /* p */ || lower === 0x74 /* t */) {
          if (current) applyPropertyOrToeprint(current, text, f, score, from, end);
          continue;
        }
        if (lower === 0x63 /* c */) {
          const r = standardRecord(text, from, end, defaultSide, mode);
          if (r !== null) {
            add(r, readComponentHeight(text.slice(from, end), names, f));
            continue;
          }
        } else if (a !== 0x40 /* @ */) {
          // Without a pending header, only attribute names, records, properties and toeprints
          // carry anything: the nets, pins and outlines of an eda/data file are passed over here.
          continue;
        }
      }
    }
    const line = trimmed(text.slice(from, end));
    if (line === "") continue;
    const first = line.charCodeAt(0);
    // A comment ("# CMP 12") ends no header and carries nothing for the current record.
    if (first === 0x23 /* # */ && !pending) continue;
    if (first === 0x40 /* @ */) {
      const m = ATTRIBUTE_NAME.exec(line);
      if (m) names.set(m[1], m[2].toLowerCase());
      continue;
    }
    // Property and toeprint lines are most of a file: hand them on without the record rules.
    if (first === 0x50 || first === 0x54) {
      if (current && !pending) {
        applyPropertyOrToeprint(current, line, f, score);
        continue;
      }
      // A property is never a location line, whatever numbers its value holds.
      if (pending && isPropertyLine(line)) {
        pendingLines.push(line);
        continue;
      }
    }
    const semi = line.indexOf(";");
    const recordPart = semi >= 0 ? line.slice(0, semi) : line;

    const isC = (first | 0x20) === 0x63; /* c */
    if (isC && SHORT_RECORD.test(line)) {
      const short = shortRecord(tokenizeLine(recordPart).slice(1), defaultSide, mode);
      if (short) {
        add(short);
        continue;
      }
    }
    if (isC && CMP_RECORD.test(line)) {
      const keyed = keyBeforeEquals(line, 0x78 /* x */) && keyBeforeEquals(line, 0x79 /* y */);
      const xv = keyed ? numericKey(line, KEY.x) : null;
      const yv = keyed ? numericKey(line, KEY.y) : null;
      if (xv !== null && yv !== null) {
        const rot = numericKey(line, KEY.rotation) ?? 0;
        const sideText = keyValue(line, KEY.side);
        const refDes = keyValue(line, KEY.refDes) ?? keyValue(line, KEY.ref);
        const pkg = keyValue(line, KEY.pkg) ?? keyValue(line, KEY.part) ?? "";
        add({
          refDes: refDes || pkg,
          pkg,
          partNumberHint: pkg || refDes || "",
          x: xv,
          y: yv,
          rotation: recordRotation(rot, mode),
          side: sideText !== undefined ? sideOfValue(sideText) : defaultSide,
          height: readComponentHeight(line, names, f),
        });
        continue;
      }
      const tokens = tokenizeLine(recordPart).slice(1);
      const positional = tokens.length >= 3 ? positionalRecord(tokens, defaultSide, mode) : null;
      if (positional) {
        add({ ...positional, height: readComponentHeight(line, names, f) });
        continue;
      }
      const unreadable = keyed ? "x and y" : unreadablePosition(tokens);
      if (unreadable !== undefined) {
        // Its toeprints must not become a component of their own: nothing is built until the
        // next record.
        const name = keyed ? keyValue(line, KEY.refDes) ?? keyValue(line, KEY.ref) ?? keyValue(line, KEY.pkg) : (tokens[5] ?? tokens[6]);
        report(`Component ${name ?? "without a name"} on line ${lineNumber} was dropped: its numbers (${unreadable}) cannot be read.`, "RECORD_UNREADABLE");
        pending = null;
        pendingLines = [];
        current = null;
        continue;
      }
      const header = headerOf(line, tokens);
      if (header) {
        pending = header;
        pendingLines = [];
        continue;
      }
    }
    if (pending) {
      const loc = parseOdbLocationLine(line, mode);
      if (loc) fromHeader(pending, loc);
      else pendingLines.push(line);
      continue;
    }
    if (current) applyPropertyOrToeprint(current, line, f, score);
  }
  return dedupe(records);
}

/** A token written as a number (a digit, sign or point first; NaN, Infinity) that may not read as one. */
const NUMBER_LIKE = /^(?:[-+]?[\d.]|[-+]?(?:nan|inf))/i;

/**
 * The position tokens of a standard CMP record (a package index, then x and y) that are written
 * as numbers but do not read as finite ones ("12,5", "1e400"); undefined for any other record,
 * which may be a header whose location follows on the next line.
 */
function unreadablePosition(tokens: readonly string[]): string | undefined {
  if (tokens.length < 3 || !DIGITS.test(tokens[0])) return undefined;
  const [x, y] = [tokens[1], tokens[2]];
  if (!NUMBER_LIKE.test(x) && !NUMBER_LIKE.test(y)) return undefined;
  if (num(x) !== null && num(y) !== null) return undefined;
  return `${x} ${y}`;
}

function headerOf(line: string, tokens: string[]): Header | null {
  let refDes = keyValue(line, KEY.refDesOrRef);
  let pkg = keyValue(line, KEY.pkgOrPart);
  if (refDes === undefined && pkg === undefined) {
    const first = tokens[0];
    const last = tokens.at(-1);
    if (first !== undefined && !isPlainDecimal(first)) refDes = first;
    if (last !== undefined && !isPlainDecimal(last)) pkg = last;
  }
  if (refDes === undefined && pkg === undefined) return null;
  return { refDes, pkg };
}

function shortRecord(tokens: string[], defaultSide: BoardSide, mode: OdbRotationMode): Omit<OdbPlacementRecord, "topPins"> | null {
  const nums = tokens.filter(isPlainDecimal).map(Number);
  if (tokens.length < 2 || nums.length < 2) return null;
  const sideToken = tokens.find(isSideWord);
  const side = sideToken !== undefined ? sideOfWord(sideToken) : defaultSide;
  const words = tokens.filter((t) => !isPlainDecimal(t));
  const plain = (t: string) => !isSideWord(t) && !/^(NO)?MIRROR$/i.test(t);
  const refDes = words.find((t) => /[a-z]/i.test(t) && /\d/.test(t)) ?? words.find(plain);
  const pkg = words.find((t) => t !== refDes && plain(t)) ?? refDes;
  const fallback = generatedName("C", nums[0], nums[1]);
  const r = refDes ?? pkg ?? fallback;
  const p = pkg ?? refDes ?? fallback;
  return { refDes: r, pkg: p, partNumberHint: p, x: nums[0], y: nums[1], rotation: recordRotation(nums[2] ?? 0, mode), side };
}

/**
 * A positional CMP record from its tokens after "CMP". `standardRecord` reads the common ASCII
 * lines in place and gives the same record; the tests read each such line both ways.
 */
function positionalRecord(tokens: string[], defaultSide: BoardSide, mode: OdbRotationMode): Omit<OdbPlacementRecord, "topPins"> | null {
  let cmpPkgIndex: string | undefined;
  let sideToken: string | undefined;
  let refDes: string | undefined;
  let pkg: string | undefined;
  if (DIGITS.test(tokens[0])) {
    cmpPkgIndex = tokens[0];
    if (tokens[5] !== undefined && isSideWord(tokens[5])) {
      sideToken = tokens[5];
      pkg = tokens[6];
      refDes = tokens[7] ?? pkg;
    } else {
      refDes = tokens[5];
      pkg = tokens[6];
    }
  } else {
    refDes = tokens[0];
    sideToken = tokens[5];
    pkg = tokens[6];
  }
  const x = num(tokens[1]);
  const y = num(tokens[2]);
  if (x === null || y === null) return null;
  const rot = num(tokens[3]) ?? 0;
  const side = sideToken !== undefined ? sideOfValue(sideToken) : defaultSide;
  const name = refDes || pkg || generatedName("CMP", x, y);
  const rec: Omit<OdbPlacementRecord, "topPins"> = {
    refDes: name,
    pkg: pkg || refDes || name,
    partNumberHint: pkg || refDes || name,
    x,
    y,
    rotation: recordRotation(rot, mode),
    side,
  };
  if (cmpPkgIndex !== undefined) rec.cmpPkgIndex = cmpPkgIndex;
  return rec;
}

function unquote(v: string): string {
  let t = v.trim();
  if (t.length >= 2 && ((t[0] === '"' && t.at(-1) === '"') || (t[0] === "'" && t.at(-1) === "'"))) t = t.slice(1, -1);
  return t.trim();
}

const PROPERTY_KEYS = new Set([
  "PACKAGE_NAME", "CELL_NAME", "CELL_CLR_TYPE", "DESCRIPTION", "PART_LABEL", "MANUFACTURERPN", "PART_NO", "PART_NUMBER",
  "COMP_DEVICE_TYPE", "COMP_HEIGHT", "HEIGHT",
]);

/** The line without white space at either end; most lines have none, and are kept as they are. */
function trimmed(raw: string): string {
  const n = raw.length;
  if (n === 0) return raw;
  const a = raw.charCodeAt(0);
  const b = raw.charCodeAt(n - 1);
  return a > 0x20 && a < 0x7f && b > 0x20 && b < 0x7f ? raw : raw.trim();
}

// The property keys a record takes, by the key's length: matched on the line's characters, so
// the properties it does not take (most of them) cost no string.
const KEYS_BY_LENGTH = new Map<number, string[]>();
for (const key of PROPERTY_KEYS) {
  const list = KEYS_BY_LENGTH.get(key.length);
  if (list) list.push(key);
  else KEYS_BY_LENGTH.set(key.length, [key]);
}

/** The property key that `text[from, to)` (ASCII word characters) spells in any case, or undefined. */
function keyAt(text: string, from: number, to: number): string | undefined {
  const keys = KEYS_BY_LENGTH.get(to - from);
  if (keys === undefined) return undefined;
  next: for (const key of keys) {
    for (let i = 0; i < key.length; i++) {
      let c = text.charCodeAt(from + i);
      if (c >= 0x61 && c <= 0x7a) c -= 0x20;
      if (c !== key.charCodeAt(i)) continue next;
    }
    return key;
  }
  return undefined;
}

/** `unquote(text.slice(from, to))`, sliced once. */
function unquoteSpan(text: string, from: number, to: number): string {
  while (from < to && isTrimCode(text.charCodeAt(from))) from++;
  while (to > from && isTrimCode(text.charCodeAt(to - 1))) to--;
  if (to - from >= 2) {
    const q = text.charCodeAt(from);
    if ((q === 0x22 || q === 0x27) && text.charCodeAt(to - 1) === q) {
      from++;
      to--;
      while (from < to && isTrimCode(text.charCodeAt(from))) from++;
      while (to > from && isTrimCode(text.charCodeAt(to - 1))) to--;
    }
  }
  return text.slice(from, to);
}

const lineSpans = newLineSpans();

/** Applies the property or toeprint line `text[from, to)` (the whole text by default). */
function applyPropertyOrToeprint(
  rec: OdbPlacementRecord,
  text: string,
  f: number,
  score: (t: string) => number = scorePartNumberHint,
  from = 0,
  to = text.length,
): void {
  // A property line starts with "PRP", a toeprint with "TOP": the first letter picks the pattern.
  const first = text.charCodeAt(from) | 0x20;
  const s = lineSpans;
  if (first === 0x70 /* p */ && propertySpans(text, from, to, s)) {
    if (s.slow) {
      const key = s.slow[0].toUpperCase();
      if (PROPERTY_KEYS.has(key)) applyProperty(rec, key, unquote(s.slow[1]), f, score);
    } else {
      const key = keyAt(text, s.start1, s.end1);
      if (key !== undefined) applyProperty(rec, key, unquoteSpan(text, s.start2, s.end2), f, score);
    }
    return;
  }
  if (first !== 0x74 /* t */ || !toeprintSpans(text, from, to, s)) return;
  const x = (s.slow ? Number(s.slow[0]) : spanNumber(text, s.start1, s.end1)) * f;
  const y = (s.slow ? Number(s.slow[1]) : spanNumber(text, s.start2, s.end2)) * f;
  if (Number.isFinite(x) && Number.isFinite(y)) rec.topPins.push({ x, y });
}

function applyProperty(rec: OdbPlacementRecord, key: string, value: string, f: number, score: (t: string) => number): void {
  if (value === "") return;
  switch (key) {
    case "PACKAGE_NAME":
      rec.packageNameHint = value;
      rec.footprintHint = value;
      break;
    case "CELL_NAME":
      rec.cellNameHint = value;
      rec.footprintHint ||= value;
      break;
    case "CELL_CLR_TYPE":
      rec.cellClrTypeHint = value;
      rec.footprintHint ||= value;
      break;
    case "DESCRIPTION":
      rec.description = value;
      break;
    case "PART_LABEL":
      rec.description ||= value;
      break;
    case "MANUFACTURERPN":
      rec.manufacturerPartNumber = value;
      rec.partNumberHint = betterHint(rec.partNumberHint, value, score);
      break;
    case "PART_NO":
    case "PART_NUMBER":
      rec.partNo = value;
      rec.partNumberHint = betterHint(rec.partNumberHint, value, score);
      break;
    case "COMP_DEVICE_TYPE":
      rec.componentDeviceType = value;
      break;
    case "COMP_HEIGHT":
    case "HEIGHT": {
      const h = Number(value) * f;
      if (Number.isFinite(h) && h > 0) rec.height = h;
      break;
    }
  }
}

/**
 * The records without repeats: the same name, side and position to a micron's thousandth. Names
 * are grouped first, so only a name met again costs the position's comparison.
 */
function dedupe(records: OdbPlacementRecord[]): OdbPlacementRecord[] {
  const byName = new Map<string, { first: OdbPlacementRecord; keys?: Set<string> }>();
  const key = (r: OdbPlacementRecord) => `${r.side}|${r.x.toFixed(6)}|${r.y.toFixed(6)}`;
  return records.filter((r) => {
    const seen = byName.get(r.refDes);
    if (seen === undefined) {
      byName.set(r.refDes, { first: r });
      return true;
    }
    seen.keys ??= new Set([key(seen.first)]);
    const k = key(r);
    if (seen.keys.has(k)) return false;
    seen.keys.add(k);
    return true;
  });
}
