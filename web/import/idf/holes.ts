// The IDF drilled-hole record: diameter, x, y, then optionally plating, associated part, hole
// type and owner.

import { emnDiagnostic, type ImportDiagnostic } from "../diagnostics/types";
import { formatIdfNumber, leadingNumber, quoteIdfString, splitFields, tokenizeIdfRecord } from "./fields";
import type { DrilledHoleRecord, HolePlating, ParsedDrilledHole } from "./types";

function isPlatingWord(field: string): boolean {
  const upper = field.toUpperCase();
  return upper === "PTH" || upper === "NPTH";
}

function readPlating(field: string): HolePlating {
  return field.toUpperCase() === "PTH" ? "PTH" : "NPTH";
}

/** Mounting holes belong to the board; any other associated part makes a pin hole. */
function typeByAssoc(assoc: string): string {
  return assoc.trim().toUpperCase() === "BOARD" ? "MTG" : "PIN";
}

function orDefault(field: string | undefined, fallback: string): string {
  const trimmed = field?.trim() ?? "";
  return trimmed === "" ? fallback : trimmed;
}

/** Whether a hole's diameter and centre lie within `reach` (the model's reach in the file's unit). */
export function isHoleWithinReach(hole: { dia: number; x: number; y: number }, reach: number): boolean {
  return Math.abs(hole.dia) <= reach && Math.abs(hole.x) <= reach && Math.abs(hole.y) <= reach;
}

/** Reads one hole line; nothing when it has fewer than three fields or no numeric diameter, x or y. */
export function parseDrilledHoleLine(line: string): DrilledHoleRecord | undefined {
  // IDF 3.0 quotes a string that holds blanks, such as an associated part "U 1".
  const f = (line.includes('"') ? tokenizeIdfRecord(line) : undefined) ?? splitFields(line);
  if (f.length < 3) return undefined;
  const dia = leadingNumber(f[0]);
  const x = leadingNumber(f[1]);
  const y = leadingNumber(f[2]);
  if (dia === undefined || x === undefined || y === undefined) return undefined;

  let plating: HolePlating = "NPTH";
  let assoc = "BOARD";
  let type: string | undefined;
  let owner = "UNOWNED";
  if (f.length === 4) {
    if (isPlatingWord(f[3])) plating = readPlating(f[3]);
    else assoc = orDefault(f[3], "BOARD");
  } else if (f.length === 5) {
    if (isPlatingWord(f[3])) {
      plating = readPlating(f[3]);
      assoc = orDefault(f[4], "BOARD");
    } else {
      assoc = orDefault(f[3], "BOARD");
      type = f[4];
    }
  } else if (f.length >= 6) {
    plating = readPlating(f[3]);
    assoc = orDefault(f[4], "BOARD");
    type = f[5];
    if (f.length >= 7) owner = orDefault(f[6], "UNOWNED");
  }
  return { dia, x, y, plating, assoc, type: orDefault(type, typeByAssoc(assoc)), owner };
}

/**
 * Reads the hole section's lines; positions in the section are the issues' line numbers. A hole
 * beyond `reach` (the model's reach in the file's unit) is reported and not kept.
 */
export function parseDrilledHolesSectionDetailed(lines: readonly string[], reach = Infinity): {
  holes: ParsedDrilledHole[];
  issues: ImportDiagnostic[];
} {
  const holes: ParsedDrilledHole[] = [];
  const issues: ImportDiagnostic[] = [];
  for (let i = 0; i < lines.length; i++) {
    const raw = lines[i];
    const trimmed = raw.trim();
    if (trimmed === "") continue;
    const record = parseDrilledHoleLine(trimmed);
    if (record === undefined) {
      const where = { lineNumber: i + 1, section: "drilledHoles", line: raw };
      if (splitFields(trimmed).length < 3) {
        issues.push(emnDiagnostic("HOLE_FIELDS_SHORT", "Drilled hole has fewer than 3 fields", where));
      } else {
        issues.push(emnDiagnostic("HOLE_VALUE_INVALID", "Invalid drilled hole values (dia/x/y)", where));
      }
      continue;
    }
    if (!isHoleWithinReach(record, reach)) {
      const where = { lineNumber: i + 1, section: "drilledHoles", line: raw };
      issues.push(emnDiagnostic("VALUE_OUT_OF_RANGE", "Drilled hole beyond 1 km; the hole was skipped", where));
      continue;
    }
    holes.push({
      x: record.x,
      y: record.y,
      dia: record.dia,
      associatedPart: record.assoc,
      plating: record.plating,
      type: record.type,
      owner: record.owner,
    });
  }
  return { holes, issues };
}

export function formatDrilledHoleLine(hole: DrilledHoleRecord): string {
  return [
    formatIdfNumber(hole.dia),
    formatIdfNumber(hole.x),
    formatIdfNumber(hole.y),
    hole.plating,
    quoteIdfString(hole.assoc),
    quoteIdfString(hole.type),
    quoteIdfString(hole.owner),
  ].join(" ");
}

/** Readable hole lines in the written form, without repeats of the same hole for the same part. */
export function normalizeDrilledHoleLines(lines: readonly string[]): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const line of lines) {
    const hole = parseDrilledHoleLine(line);
    if (hole === undefined) continue;
    const key = [
      formatIdfNumber(hole.dia),
      formatIdfNumber(hole.x),
      formatIdfNumber(hole.y),
      hole.plating,
      hole.assoc.trim().toUpperCase(),
    ].join(" ");
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(formatDrilledHoleLine(hole));
  }
  return out;
}
