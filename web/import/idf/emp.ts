// The IDF library file (.emp): one definition per .ELECTRICAL or .MECHANICAL block. A mechanical
// block (a heat sink, bracket, shield or core) is read like an electrical one: its names, unit,
// height and outline are what a thermal model needs of it. The header and anything outside a
// block are not read.

import { isWithinModelReach } from "@/project/modelReach";

import { buildEmpDiagnosticsReport } from "../diagnostics/report";
import { empDiagnostic, type EmpDiagnosticCode, type ImportDiagnostic } from "../diagnostics/types";
import { computeIdfArcCenter } from "@/project/contour";
import {
  decimalField,
  isBlank,
  isIdfComment,
  leadingInteger,
  leadingNumber,
  quotedTexts,
  splitFields,
  splitIdfLines,
  tokenizeIdfRecord,
} from "./fields";
import type { EmpDefinition, EmpParseResult, GeoPoint } from "./types";

const THOU_TO_MM = 0.0254;
const QUOTED_FULL_DEFINITION =
  /"([^"]*)"\s+"([^"]*)"\s+(MM|THOU)\s+([+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?)/i;
const UNIT_WORD = /^[A-Za-z]+$/;
const HEIGHT = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?/;

function startsWithUpper(text: string, prefix: string): boolean {
  return text.slice(0, prefix.length).toUpperCase() === prefix;
}

/** What a definition record gives: the two names, and the unit and height when the record has them. */
export interface EmpDefinitionRecord {
  packageType: string;
  partNumber: string;
  /** "MM" or "THOU", upper-cased. */
  unit?: "MM" | "THOU";
  height?: number;
}

function withHeight(packageType: string, partNumber: string, unit: string, heightText: string): EmpDefinitionRecord {
  const height = Number(heightText);
  const record: EmpDefinitionRecord = { packageType, partNumber, unit: unit.toUpperCase() as "MM" | "THOU" };
  if (Number.isFinite(height)) record.height = height;
  return record;
}

/**
 * Reads a definition record: package name, part number, unit and height. Records that quote their
 * names are read by the quotes; IDF 3.0 also allows bare names, read when the third string is a
 * unit word. Nothing when the record does not read.
 */
export function parseEmpDefinitionLine(line: string): EmpDefinitionRecord | undefined {
  const full = QUOTED_FULL_DEFINITION.exec(line);
  if (full !== null) return withHeight(full[1], full[2], full[3], full[4]);
  const names = quotedTexts(line, 2);
  if (names !== undefined) return { packageType: names[0], partNumber: names[1] };

  const tokens = tokenizeIdfRecord(line);
  if (tokens === undefined || tokens.length < 3 || !UNIT_WORD.test(tokens[2])) return undefined;
  const unit = tokens[2].toUpperCase();
  const height = tokens.length >= 4 ? HEIGHT.exec(tokens[3]) : null;
  if ((unit === "MM" || unit === "THOU") && height !== null) return withHeight(tokens[0], tokens[1], unit, height[0]);
  return { packageType: tokens[0], partNumber: tokens[1] };
}

// Only a point written with seven digits in a row or an exponent can reach a kilometre: most
// lines are passed by this test without being read twice.
const MAYBE_FAR = /\d{7}|[eE]/;

/** Whether an outline point line reaches past the model's reach once in millimetres. */
function isPointBeyondReach(raw: string, unit: "MM" | "THOU" | undefined): boolean {
  if (!MAYBE_FAR.test(raw)) return false;
  const point = readOutlinePoint(raw);
  if (point === undefined) return false;
  const f = unit === "THOU" ? THOU_TO_MM : 1;
  return !isWithinModelReach(point.x * f) || !isWithinModelReach(point.y * f);
}

function beyondReach(lineNumber: number, line: string, message: string): ImportDiagnostic {
  return empDiagnostic("VALUE_OUT_OF_RANGE", message, { lineNumber, line });
}

/** The definition's height in millimetres, when it is above 0. */
function heightMmOf(record: EmpDefinitionRecord): number | undefined {
  if (record.height === undefined || !(record.height > 0)) return undefined;
  return record.unit === "THOU" ? record.height * THOU_TO_MM : record.height;
}

/** The two kinds of component block; everything else about them reads the same. */
type BlockKind = "ELECTRICAL" | "MECHANICAL";

interface OpenBlock {
  kind: BlockKind;
  headerLine: string;
  defLine?: string;
  packageType?: string;
  partNumber?: string;
  heightMm?: number;
  unit?: "MM" | "THOU";
  geometryLines: string[];
  propLines: string[];
  inPlaceRegion: boolean;
}

/** The definitions of a library file with their issues, and the unit each definition record named. */
export interface EmpBlocks {
  components: EmpDefinition[];
  units: ("MM" | "THOU" | undefined)[];
  diagnostics: ImportDiagnostic[];
}

/** Reads a whole library file. Never fails: malformed blocks are dropped or defaulted and reported. */
export function parseEmpDetailed(text: string): EmpParseResult {
  const { components, diagnostics } = readEmpBlocks(text);
  return { components, diagnostics, diagnosticsReport: buildEmpDiagnosticsReport(diagnostics) };
}

/** Each check of a block, by kind: the electrical codes and texts as they always were. */
const BLOCK_ISSUES: Record<BlockKind, {
  implicitClose: EmpDiagnosticCode;
  endUnexpected: EmpDiagnosticCode;
  defInvalid: EmpDiagnosticCode;
  defMissing: EmpDiagnosticCode;
  unclosed: EmpDiagnosticCode;
}> = {
  ELECTRICAL: {
    implicitClose: "ELECTRICAL_BLOCK_IMPLICIT_CLOSE",
    endUnexpected: "END_ELECTRICAL_UNEXPECTED",
    defInvalid: "ELECTRICAL_DEF_INVALID",
    defMissing: "ELECTRICAL_DEF_MISSING",
    unclosed: "ELECTRICAL_BLOCK_UNCLOSED",
  },
  MECHANICAL: {
    implicitClose: "MECHANICAL_BLOCK_IMPLICIT_CLOSE",
    endUnexpected: "END_MECHANICAL_UNEXPECTED",
    defInvalid: "MECHANICAL_DEF_INVALID",
    defMissing: "MECHANICAL_DEF_MISSING",
    unclosed: "MECHANICAL_BLOCK_UNCLOSED",
  },
};

// Out of the block reader's loop: a callback there that closes over the line would give every
// line of the file a scope of its own.
function invalidDefinition(kind: BlockKind, lineNumber: number, line: string): ImportDiagnostic {
  return empDiagnostic(BLOCK_ISSUES[kind].defInvalid, `Invalid .${kind} definition line.`, { lineNumber, line });
}

function blockKindOpened(trimmed: string): BlockKind | undefined {
  if (trimmed === ".ELECTRICAL") return "ELECTRICAL";
  if (trimmed === ".MECHANICAL") return "MECHANICAL";
  return undefined;
}

function blockKindClosed(trimmed: string): BlockKind | undefined {
  if (trimmed === ".END_ELECTRICAL") return "ELECTRICAL";
  if (trimmed === ".END_MECHANICAL") return "MECHANICAL";
  return undefined;
}

/** The definition of a closed block, or its issue when it never had a definition line. */
function closeBlock(block: OpenBlock, endLine: string, lineNumber: number, out: EmpBlocks): void {
  if (block.inPlaceRegion) {
    out.diagnostics.push(
      empDiagnostic("PLACE_REGION_UNCLOSED", `Unclosed .PLACE_REGION block before .END_${block.kind}.`, { lineNumber, line: endLine }),
    );
  }
  if (block.defLine === undefined) {
    out.diagnostics.push(
      empDiagnostic(BLOCK_ISSUES[block.kind].defMissing, `Missing definition line in .${block.kind} block.`, {
        lineNumber,
        line: block.headerLine,
      }),
    );
    return;
  }
  const definition: EmpDefinition = { headerLine: block.headerLine, defLine: block.defLine, endLine } as EmpDefinition;
  if (block.kind === "MECHANICAL") definition.mechanical = true;
  if (block.packageType !== undefined) definition.packageType = block.packageType;
  if (block.partNumber !== undefined) definition.partNumber = block.partNumber;
  if (block.heightMm !== undefined) definition.heightMm = block.heightMm;
  definition.geometryLines = block.geometryLines;
  definition.propLines = block.propLines;
  out.components.push(definition);
  out.units.push(block.unit);
}

/** The definitions and their units, each definition record read once. */
export function readEmpBlocks(text: string): EmpBlocks {
  const lines = splitIdfLines(text);
  const out: EmpBlocks = { components: [], units: [], diagnostics: [] };
  const diagnostics = out.diagnostics;
  let block: OpenBlock | undefined;

  for (let i = 0; i < lines.length; i++) {
    const raw = lines[i];
    // A line that starts with neither a blank, a dot nor "P" is no directive and no property
    // line, trimmed or not: the trim is skipped for those (the outline points).
    const first = raw.charCodeAt(0);
    const trimmed = first !== 0x2e && first !== 0x50 && !isBlank(first) ? raw : raw.trim();
    const lineNumber = i + 1;

    const opened = blockKindOpened(trimmed);
    if (opened !== undefined) {
      if (block !== undefined) {
        diagnostics.push(
          empDiagnostic(BLOCK_ISSUES[block.kind].implicitClose, `Previous .${block.kind} block closed implicitly.`, {
            lineNumber,
            line: raw,
          }),
        );
      }
      block = { kind: opened, headerLine: raw, geometryLines: [], propLines: [], inPlaceRegion: false };
      continue;
    }
    const closed = blockKindClosed(trimmed);
    if (closed !== undefined) {
      if (block === undefined) {
        diagnostics.push(empDiagnostic(BLOCK_ISSUES[closed].endUnexpected, `Unexpected .END_${closed}.`, { lineNumber, line: raw }));
        continue;
      }
      // The other kind's end marker still ends the block: what the block holds is kept.
      if (closed !== block.kind) {
        diagnostics.push(
          empDiagnostic(BLOCK_ISSUES[closed].endUnexpected, `Unexpected .END_${closed}: it closes the open .${block.kind} block.`, {
            lineNumber,
            line: raw,
          }),
        );
      }
      closeBlock(block, raw, lineNumber, out);
      block = undefined;
      continue;
    }
    if (block === undefined) continue;
    // IDF 3.0 comment lines: taken as the definition they would cost the part its names and outline.
    if (isIdfComment(trimmed)) continue;

    if (block.defLine === undefined) {
      // A truly empty line is not taken as the definition; the next line is tried instead.
      if (raw === "") {
        diagnostics.push(invalidDefinition(block.kind, lineNumber, raw));
        continue;
      }
      block.defLine = raw;
      const record = parseEmpDefinitionLine(raw);
      if (record === undefined) {
        diagnostics.push(invalidDefinition(block.kind, lineNumber, raw));
        continue;
      }
      block.packageType = record.packageType;
      block.partNumber = record.partNumber;
      block.heightMm = heightMmOf(record);
      block.unit = record.unit;
      if (block.heightMm !== undefined && !isWithinModelReach(block.heightMm)) {
        diagnostics.push(beyondReach(lineNumber, raw, `Height of ${record.partNumber} is beyond 1 km; it was not used.`));
        block.heightMm = undefined;
      }
      continue;
    }

    // Only a line that starts with a dot can open or close a place region.
    const directive = trimmed.startsWith(".");
    if (block.inPlaceRegion) {
      if (directive && startsWithUpper(trimmed, ".END_PLACE_REGION")) block.inPlaceRegion = false;
      continue;
    }
    if (trimmed.startsWith("PROP")) block.propLines.push(raw);
    else if (directive && startsWithUpper(trimmed, ".PLACE_REGION")) block.inPlaceRegion = true;
    else if (isPointBeyondReach(raw, block.unit)) {
      diagnostics.push(beyondReach(lineNumber, raw, `Outline point of ${block.partNumber ?? "a part"} is beyond 1 km; the point was skipped.`));
    } else block.geometryLines.push(raw);
  }

  if (block !== undefined) {
    diagnostics.push(
      empDiagnostic(BLOCK_ISSUES[block.kind].unclosed, `Unclosed .${block.kind} block at EOF.`, {
        lineNumber: lines.length,
        line: block.headerLine,
      }),
    );
    if (block.inPlaceRegion) {
      diagnostics.push(
        empDiagnostic("PLACE_REGION_UNCLOSED", "Unclosed .PLACE_REGION block at EOF.", { lineNumber: lines.length }),
      );
    }
  }
  return out;
}

export function parseEmp(text: string): EmpDefinition[] {
  return parseEmpDetailed(text).components;
}

const DIGITS = /^\d+$/;

/** One outline point as a geometry line gives it: loop label, x, y and angle. */
interface OutlinePointRecord {
  label: number;
  x: number;
  y: number;
  angle: number;
}

/** Reads one geometry line; nothing for a line that is no outline point. */
function readOutlinePoint(raw: string): OutlinePointRecord | undefined {
  // An outline point as nearly every tool writes it: loop label, x, y and angle one space
  // apart, read by the positions of the spaces. The pieces are the line's fields exactly when
  // each reads this way; any other line goes through the field reader, which reads this one
  // the same.
  const a = raw.indexOf(" ");
  const b = raw.indexOf(" ", a + 1);
  const c = raw.indexOf(" ", b + 1);
  if (a > 0 && b > 0 && c > 0 && raw.indexOf(" ", c + 1) < 0) {
    const labelText = raw.slice(0, a);
    // A label of hundreds of digits reads as Infinity; the field reader refuses it, so it goes there.
    const label = DIGITS.test(labelText) ? Number(labelText) : Infinity;
    if (Number.isFinite(label)) {
      const x = decimalField(raw.slice(a + 1, b));
      const y = decimalField(raw.slice(b + 1, c));
      const angle = decimalField(raw.slice(c + 1));
      if (x !== undefined && y !== undefined && angle !== undefined) return { label, x, y, angle };
    }
  }
  const f = splitFields(raw);
  if (f.length < 3) return undefined;
  const label = leadingInteger(f[0]);
  const x = leadingNumber(f[1]);
  const y = leadingNumber(f[2]);
  if (label === undefined || label < 0 || x === undefined || y === undefined) return undefined;
  return { label, x, y, angle: leadingNumber(f[3]) ?? 0 };
}

/** Whether the lines give a part outline at all: at least one of them is an outline point. */
export function hasEmpPartGeometry(geometryLines: readonly string[] | undefined | null): boolean {
  const lines = geometryLines ?? [];
  for (let i = 0; i < lines.length; i++) if (readOutlinePoint(lines[i]) !== undefined) return true;
  return false;
}

/** Part outline loops in the definition's unit, ordered by label, with the centre of every arc. */
export function parseEmpPartGeometry(geometryLines: readonly string[] | undefined | null): GeoPoint[][] {
  const loops = new Map<number, GeoPoint[]>();
  const lines = geometryLines ?? [];
  for (let i = 0; i < lines.length; i++) {
    const read = readOutlinePoint(lines[i]);
    if (read === undefined) continue;
    const { label, x, y, angle } = read;
    const id = label === 0 ? 0 : label;
    const point: GeoPoint = { x, y, angle, id };
    let loop = loops.get(id);
    if (loop === undefined) {
      loop = [];
      loops.set(id, loop);
    }
    // A straight segment and a full circle get no centre: the circle's is the previous point.
    if (loop.length > 0) {
      const previous = loop[loop.length - 1];
      const centre = computeIdfArcCenter(previous.x, previous.y, x, y, angle);
      if (centre !== undefined) {
        point.arcCenterX = centre.cx;
        point.arcCenterY = centre.cy;
      }
    }
    loop.push(point);
  }
  // Nearly every part outline is one loop.
  if (loops.size <= 1) return [...loops.values()];
  return [...loops.keys()].sort((a, b) => a - b).map((id) => loops.get(id)!);
}
