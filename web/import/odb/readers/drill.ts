// Mechanical holes of the main step's drill layers: each layer's tool table joined with the
// pads of its features file; vias and component pins are dropped.
import { isWithinModelReach } from "@/project/modelReach";
import type { ArchiveEntry } from "@/import/archive";
import { entryText, tokenizeLine } from "@/import/archive";
import type { BoardHole, HolePlating } from "@/project/types";
import { linearUnitToMmScale } from "@/project/units";
import { isBlankCode, recordTokenSpans, spanValue } from "./lineScan";
import { findEntryByTail } from "./paths";
import { matrixLayerRecords } from "./stackup";
import type { ReaderReport } from "../domain/diagnostics";
import { checkUnitWord, fileUnitWord, recordLines, unknownUnitMessage, type OdbJobUnit } from "./text";

/**
 * The tool nearest a round symbol's diameter, within 2 %; on equal distances the tool listed
 * first. Tools are sorted once per table, so a pad costs a binary search, not a table walk.
 */
function toolForSymbol(diameterMm: number | undefined, table: ToolTable): OdbDrillTool | undefined {
  if (diameterMm === undefined || !(diameterMm > 0)) return undefined;
  const sorted = (table.bySize ??= sortedBySize(table.tools));
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (sorted[mid].tool.diameterMm < diameterMm) lo = mid + 1;
    else hi = mid;
  }
  let best: { tool: OdbDrillTool; order: number } | undefined;
  let bestOff = Infinity;
  for (const c of [sorted[lo - 1], sorted[lo]]) {
    if (c === undefined) continue;
    const off = Math.abs(c.tool.diameterMm - diameterMm);
    if (off < bestOff || (off === bestOff && best !== undefined && c.order < best.order)) {
      best = c;
      bestOff = off;
    }
  }
  return best && bestOff <= diameterMm * 0.02 ? best.tool : undefined;
}

/** Tools by diameter, each diameter once: the tool listed first. */
function sortedBySize(tools: ReadonlyMap<number, OdbDrillTool>): { tool: OdbDrillTool; order: number }[] {
  const all = [...tools.values()].map((tool, order) => ({ tool, order }));
  all.sort((a, b) => a.tool.diameterMm - b.tool.diameterMm || a.order - b.order);
  return all.filter((c, i) => i === 0 || c.tool.diameterMm !== all[i - 1].tool.diameterMm);
}

export interface OdbDrillTool {
  num: number;
  plating: HolePlating;
  diameterMm: number;
  isVia: boolean;
  isMountHole: boolean;
}

interface ToolTable {
  tools: Map<number, OdbDrillTool>;
  coordinateScaleToMm: number;
  bySize?: { tool: OdbDrillTool; order: number }[];
}

export function isDrillLayerName(name: string): boolean {
  const n = name.toLowerCase();
  if (/^(rout|route|outline|profile|drc_route|drc_)/.test(n) || n.includes("drill_chart")) return false;
  return /^(d|bd)[0-9_-]/.test(n) || n === "drill";
}

function toolDiameterMm(size: number, unit: string): number {
  switch (unit) {
    case "MIL":
      return size * 0.0254;
    case "INCH":
      return size < 1 ? size * 25.4 : size * 0.0254;
    default:
      // Any other word is read as MM, as its warning says. Layout tools write microns with
      // decimals ("399.9992"); no drill is 10 mm or more.
      return size >= 10 ? size * 0.001 : size;
  }
}

/**
 * The tools of a `tools` file by number. An unknown unit word and a diameter past a kilometre are
 * told to `report`: such a tool is dropped, so no pad takes its size.
 */
export function parseToolTable(text: string, jobUnit: OdbJobUnit = "INCH", path = "tools", report: ReaderReport = () => {}): ToolTable {
  const unitMatch = /^[ \t]*UNITS[ \t]*=[ \t]*([A-Za-z]+)/im.exec(text);
  const unit = checkUnitWord(unitMatch ? unitMatch[1].toUpperCase() : jobUnit, (word) => report(unknownUnitMessage(path, word), "UNITS_UNKNOWN"));
  const tools = new Map<number, OdbDrillTool>();
  let inBlock = false;
  let cur: { num?: number; type?: string; drill?: number; finish?: number } = {};
  const finishTool = () => {
    const c = cur;
    cur = {};
    if (c.num === undefined) return;
    const size = c.finish !== undefined && c.finish > 0 ? c.finish : c.drill !== undefined && c.drill > 0 ? c.drill : 0;
    if (size === 0) return;
    const type = (c.type ?? "").trim().toUpperCase();
    const diameterMm = toolDiameterMm(size, unit);
    if (!isWithinModelReach(diameterMm)) {
      report(`Drill tool ${c.num} of ${path} was dropped: its diameter is not a finite number within 1 km (1,000,000 mm).`);
      return;
    }
    tools.set(c.num, {
      num: c.num,
      plating: type === "NON_PLATED" ? "NPTH" : "PTH",
      diameterMm,
      isVia: type === "VIA",
      isMountHole: type === "NON_PLATED",
    });
  };
  for (const line of recordLines(text)) {
    if (/^TOOLS\b/i.test(line) && line.includes("{")) {
      finishTool();
      inBlock = true;
      continue;
    }
    if (!inBlock) continue;
    if (line === "}") {
      finishTool();
      inBlock = false;
      continue;
    }
    const kv = /^([A-Za-z0-9_]+)\s*=\s*(.*)$/.exec(line);
    if (!kv) continue;
    const key = kv[1].toUpperCase();
    const value = kv[2].trim();
    if (key === "NUM") {
      if (cur.num !== undefined) finishTool();
      const n = /^\d+$/.test(value) ? parseInt(value, 10) : NaN;
      if (Number.isFinite(n)) cur.num = n;
    } else if (key === "TYPE") cur.type = value;
    else if (key === "DRILL_SIZE") {
      const n = Number(value);
      if (Number.isFinite(n)) cur.drill = n;
    } else if (key === "FINISH_SIZE") {
      const n = Number(value);
      if (Number.isFinite(n) && n > 0) cur.finish = n;
    }
  }
  finishTool();
  return { tools, coordinateScaleToMm: linearUnitToMmScale(unit) };
}

type DrillType = "plated" | "non_plated" | "via";

const MOUNT_TEXT = /(^|[^a-z0-9_])(mount|mounting|mount_hole|mounting_hole|idf_mtg)($|[^a-z0-9_])|mh[_.-]/;

/**
 * The first ".drill" followed, before the next ";", by plated, non_plated or via; else the word
 * after ".drill,". Read segment by segment: a pattern that searched on from every ".drill" would
 * walk the rest of a long attribute part once per occurrence.
 */
function drillTypeWord(lower: string): DrillType | undefined {
  for (const segment of lower.split(";")) {
    const at = segment.indexOf(".drill");
    if (at < 0) continue;
    const word = /non_plated|plated|via/.exec(segment.slice(at + 6));
    if (word) return word[0] as DrillType;
  }
  const comma = /\.drill,(\w+)/.exec(lower);
  return comma && ["plated", "non_plated", "via"].includes(comma[1]) ? (comma[1] as DrillType) : undefined;
}

/** Mounting, tooling and drill-type flags of a pad's attribute part. */
function padFlags(
  attrPart: string,
  names: ReadonlyMap<string, string>,
  texts: ReadonlyMap<string, string>,
): { mountHole: boolean; toolingHole: boolean; drillType: DrillType | undefined } {
  const lower = attrPart.toLowerCase();
  let mountHole = /(^|[^a-z0-9_])\.mount_hole($|[^a-z0-9_])|mount_hole=yes/.test(lower);
  let toolingHole = /(^|[^a-z0-9_])\.tooling_hole($|[^a-z0-9_])|tooling_hole=yes/.test(lower);
  let drillType = drillTypeWord(lower);
  if (names.size > 0) {
    for (const item of attrPart.replace(/^[;\s]+/, "").split(",")) {
      const [n, v] = item.split("=").map((s) => s.trim());
      const name = names.get(n);
      if (v !== undefined && /^\d+$/.test(v)) {
        if (name === ".drill") {
          drillType = (["plated", "non_plated", "via"] as const)[parseInt(v, 10)] ?? drillType;
        } else {
          const t = texts.get(v) ?? "";
          if (MOUNT_TEXT.test(t)) mountHole = true;
          if (/(^|[^a-z0-9_])tooling_hole($|[^a-z0-9_])/.test(t)) toolingHole = true;
        }
      } else if (v === undefined) {
        if (name === ".mount_hole") mountHole = true;
        if (name === ".tooling_hole") toolingHole = true;
      }
    }
  }
  return { mountHole, toolingHole, drillType };
}

const MAX_CACHED_FLAGS = 4096;
const PAD_RECORD = /^P\s/i;

/** "P" or "N", in either case. */
const isPolarityWord = (t: string) => t.length === 1 && ((t.charCodeAt(0) | 0x20) === 0x70 || (t.charCodeAt(0) | 0x20) === 0x6e);

/** One or more ASCII digits and nothing else. */
function isDigits(t: string): boolean {
  if (t.length === 0) return false;
  for (let i = 0; i < t.length; i++) {
    const c = t.charCodeAt(i);
    if (c < 0x30 || c > 0x39) return false;
  }
  return true;
}

interface PadRecord {
  x: number;
  y: number;
  toolNum: number | undefined;
  /** The texts of the symbol, x and y tokens. */
  symbol: string;
  xText: string;
  yText: string;
}

// Token spans of a pad line: a pad has six, some writers add a few.
const padSpans = new Int32Array(24);

/** A pad line's tokens after "P", by index: from spans of the line or from the tokenizer. */
interface PadTokens {
  polarity: (k: number) => boolean;
  digits: (k: number) => boolean;
  text: (k: number) => string;
}

// The line whose spans `spanTokens` reads: one pad at a time, with no objects made for it.
let spanLine = "";
const spanTokens: PadTokens = {
  polarity: (k) => spanIsPolarity(spanLine, k),
  digits: (k) => spanIsDigits(spanLine, k),
  text: (k) => spanLine.slice(padSpans[2 * k], padSpans[2 * k + 1]),
};

/** The number after the first polarity word, else the last whole number, of `n` tokens. */
function toolNumberOf(n: number, t: PadTokens): number | undefined {
  for (let i = 2; i < n - 1; i++) if (t.polarity(i) && t.digits(i + 1)) return parseInt(t.text(i + 1), 10);
  for (let i = n - 1; i >= 2; i--) if (t.digits(i)) return parseInt(t.text(i), 10);
  return undefined;
}

/**
 * The position and tool number of a pad line "P <x> <y> <symbol> <polarity> <dcode> ..." cut at
 * its first ";" (`semi`, or -1); null without four tokens and a finite position. A plain line is
 * read from its token spans in place; one with quotes, characters past ASCII or many tokens (or
 * any, with `general`) through the tokenizer.
 */
export function readPad(line: string, semi: number, general = false): PadRecord | null {
  const to = semi >= 0 ? semi : line.length;
  const n = !general && isBlankCode(line.charCodeAt(1)) ? recordTokenSpans(line, 1, to, padSpans) : -1;
  if (n >= 0 && n <= padSpans.length >> 1) {
    if (n < 4) return null;
    const x = spanValue(line, padSpans, 0);
    const y = spanValue(line, padSpans, 1);
    if (!Number.isFinite(x) || !Number.isFinite(y)) return null;
    spanLine = line;
    const t = spanTokens;
    return { x, y, toolNum: toolNumberOf(n, t), symbol: t.text(2), xText: t.text(0), yText: t.text(1) };
  }
  const tokens = tokenizeLine(line.slice(0, to)).slice(1);
  if (tokens.length < 4) return null;
  const x = Number(tokens[0]);
  const y = Number(tokens[1]);
  if (!Number.isFinite(x) || !Number.isFinite(y)) return null;
  const t: PadTokens = { polarity: (k) => isPolarityWord(tokens[k]), digits: (k) => isDigits(tokens[k]), text: (k) => tokens[k] };
  return { x, y, toolNum: toolNumberOf(tokens.length, t), symbol: tokens[2], xText: tokens[0], yText: tokens[1] };
}

function spanIsPolarity(line: string, k: number): boolean {
  const s = padSpans[2 * k];
  if (padSpans[2 * k + 1] - s !== 1) return false;
  const c = line.charCodeAt(s) | 0x20;
  return c === 0x70 || c === 0x6e;
}

function spanIsDigits(line: string, k: number): boolean {
  const s = padSpans[2 * k];
  const e = padSpans[2 * k + 1];
  if (e === s) return false;
  for (let i = s; i < e; i++) {
    const c = line.charCodeAt(i);
    if (c < 0x30 || c > 0x39) return false;
  }
  return true;
}

/** A drill this large is no via: layout tools draw plated mounting holes as vias. */
const MOUNTING_VIA_MM = 2.5;

function padHoles(text: string, path: string, table: ToolTable, jobUnit: OdbJobUnit, report: ReaderReport): BoardHole[] {
  const names = new Map<string, string>();
  const texts = new Map<string, string>();
  const holes: BoardHole[] = [];
  // Round symbol sizes are microns in a metric file and mils in an inch one.
  const unit = checkUnitWord(fileUnitWord(text, jobUnit), (word) => report(unknownUnitMessage(path, word), "UNITS_UNKNOWN"));
  const symbolScale = unit === "INCH" ? 0.0254 : 0.001;
  const symbols = new Map<string, number>();
  // Pads of one file mostly share their attribute parts: each part's flags are read once, for
  // the attribute names and texts known so far.
  let flagsOf = new Map<string, ReturnType<typeof padFlags>>();
  for (const line of recordLines(text)) {
    // The first character picks the one pattern that can match.
    const first = line.charCodeAt(0);
    if (first === 0x24 /* $ */) {
      const symbol = /^\$(\d+)\s+r(\d+(?:\.\d+)?|\.\d+)\b/i.exec(line);
      if (!symbol) continue;
      const mm = Number(symbol[2]) * symbolScale;
      // A size past a kilometre must match no tool by size: the symbol is left out.
      if (isWithinModelReach(mm)) symbols.set(symbol[1], mm);
      else report(`Drill symbol $${symbol[1]} of ${path} was dropped: its diameter is not a finite number within 1 km (1,000,000 mm).`);
      continue;
    }
    if (first === 0x40 /* @ */ || first === 0x26 /* & */) {
      const attr = /^([@&])(\d+)\s+(.*)$/.exec(line);
      if (attr) {
        (attr[1] === "@" ? names : texts).set(attr[2], attr[3].trim().toLowerCase());
        flagsOf = new Map();
      }
      continue;
    }
    if ((first | 0x20) !== 0x70 /* p */ || !PAD_RECORD.test(line)) continue;
    const semi = line.indexOf(";");
    const pad = readPad(line, semi);
    if (pad === null) continue;
    const attrPart = semi >= 0 ? line.slice(semi + 1) : "";
    const { x, y, toolNum } = pad;
    let tool = toolNum === undefined ? undefined : table.tools.get(toolNum);
    // Writers that leave the D-code 0 tie a pad to its tool only through its round symbol's
    // size: take the tool of that diameter.
    if (!tool) tool = toolForSymbol(symbols.get(pad.symbol), table);
    if (!tool || !(tool.diameterMm > 0)) continue;
    // The attributes matter only for a pad that is a hole: read them last.
    let flags = flagsOf.get(attrPart);
    if (flags === undefined) {
      flags = padFlags(attrPart, names, texts);
      if (flagsOf.size < MAX_CACHED_FLAGS) flagsOf.set(attrPart, flags);
    }
    const { mountHole, toolingHole, drillType } = flags;
    const plating: HolePlating = drillType === "non_plated" ? "NPTH" : drillType ? "PTH" : tool.plating;
    const viaLike = tool.isVia || drillType === "via";
    const type =
      mountHole || toolingHole || tool.isMountHole ? "MTG" : viaLike ? (tool.diameterMm < MOUNTING_VIA_MM ? "VIA" : "MTG") : "PIN";
    const hx = x * table.coordinateScaleToMm;
    const hy = y * table.coordinateScaleToMm;
    if (!isWithinModelReach(hx) || !isWithinModelReach(hy)) {
      report(`Drill hole at ${pad.xText} ${pad.yText} was dropped: its position is not a finite number within 1 km (1,000,000 mm).`);
      continue;
    }
    holes.push({
      dia: tool.diameterMm,
      x: hx,
      y: hy,
      plating,
      assoc: "BOARD",
      type,
      owner: "UNOWNED",
    });
  }
  return holes;
}

const SIX_DECIMALS = /^\d+\.\d{6}$/;

/**
 * A key that two numbers share exactly when their `toFixed(6)` texts are the same: the value in
 * millionths, rounded as `toFixed` rounds, and negative for a text with a minus sign. Where the
 * product's own rounding could tip the result (a half millionth, or too many digits) the text
 * itself decides. A hole's position is compared so: the text costs more than the whole pad.
 */
export function sixDecimalsKey(v: number): number | string {
  const a = Math.abs(v) * 1e6;
  let n: number;
  if (a < 1e12 && Math.abs(a - Math.floor(a) - 0.5) > 1e-3) n = Math.round(a);
  else {
    const text = Math.abs(v).toFixed(6);
    if (text.length > 16 || !SIX_DECIMALS.test(text)) return v.toFixed(6);
    n = Number(text.replace(".", ""));
  }
  return v < 0 ? -n - 1 : n;
}

export function isMechanicalHole(hole: BoardHole): boolean {
  if (hole.type === "VIA") return false;
  if (hole.type === "MTG") return hole.dia >= 1;
  return hole.plating === "NPTH" && hole.dia >= 2.5;
}

const LAYER_FILE = /(?:^|\/)steps\/([^/]+)\/layers\/([^/]+)\/(tools|features)$/i;

/** Layers the job matrix declares TYPE=DRILL, lower-cased; their names follow no convention. */
export function matrixDrillLayers(entries: readonly ArchiveEntry[]): Set<string> {
  const matrix = findEntryByTail(entries, "matrix/matrix");
  const names = new Set<string>();
  if (!matrix) return names;
  for (const rec of matrixLayerRecords(matrix)) {
    const name = rec.get("NAME");
    if ((rec.get("TYPE") ?? "").toUpperCase() === "DRILL" && name) names.add(name.toLowerCase());
  }
  return names;
}

export function parseOdbDrillHoles(
  entries: readonly ArchiveEntry[],
  mainStep: string | undefined,
  options: {
    mechanicalOnly: boolean;
    drillLayers?: ReadonlySet<string>;
    /** The job's unit, for tables and features files that state none. */
    jobUnit?: OdbJobUnit;
    /** Told of each tool, symbol or pad dropped for a value that is not finite, and of unknown unit words. */
    report?: ReaderReport;
  },
): { holes: BoardHole[]; totalParsed: number; viaFiltered: number } {
  const jobUnit = options.jobUnit ?? "INCH";
  const report = options.report ?? (() => {});
  const tables = new Map<string, ToolTable>();
  const features = new Map<string, ArchiveEntry>();
  for (const entry of entries) {
    const m = LAYER_FILE.exec(entry.path);
    if (!m) continue;
    const [, step, layer, kind] = m;
    if (mainStep !== undefined && step.toLowerCase() !== mainStep.toLowerCase()) continue;
    if (!isDrillLayerName(layer) && !options.drillLayers?.has(layer.toLowerCase())) continue;
    const key = `${step}/${layer}`;
    if (kind.toLowerCase() === "tools") {
      const table = parseToolTable(entryText(entry), jobUnit, entry.path, report);
      if (table.tools.size > 0) tables.set(key, table);
    } else {
      features.delete(key);
      features.set(key, entry);
    }
  }
  const seen = new Set<string>();
  const all: BoardHole[] = [];
  for (const [key, entry] of features) {
    const table = tables.get(key);
    if (!table) continue;
    for (const hole of padHoles(entryText(entry), entry.path, table, jobUnit, report)) {
      const k = `${sixDecimalsKey(hole.dia)}|${sixDecimalsKey(hole.x)}|${sixDecimalsKey(hole.y)}|${hole.plating}|${hole.assoc.trim().toUpperCase()}`;
      if (seen.has(k)) continue;
      seen.add(k);
      all.push(hole);
    }
  }
  if (!options.mechanicalOnly) return { holes: all, totalParsed: all.length, viaFiltered: 0 };
  const holes = all.filter(isMechanicalHole);
  return { holes, totalParsed: all.length, viaFiltered: all.length - holes.length };
}
