// The .PLACEMENT section: per component a header record (package name, part number, reference
// designator) followed by a location record (x, y, mounting offset, rotation, side, status).

import { emnDiagnostic, type ImportDiagnostic } from "../diagnostics/types";
import { decimalField, leadingNumber, quotedTexts, splitFields, toIdfNumber, tokenizeIdfRecord } from "./fields";
import type { BoardSide, EmnPlacement, IdfLocationRecord, PlacementStatus } from "./types";

export const PLACEMENT_STATUSES: readonly PlacementStatus[] = ["PLACED", "UNPLACED", "MCAD", "ECAD"];

const WHOLE_NUMBER = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;

export function normalizeIdfSide(text: string | undefined | null, fallback: BoardSide = "TOP"): BoardSide {
  const upper = typeof text === "string" ? text.trim().toUpperCase() : "";
  return upper === "BOTTOM" || upper === "TOP" ? upper : fallback;
}

export function normalizePlacementStatus(
  text: string | undefined | null,
  fallback: PlacementStatus = "PLACED",
): PlacementStatus {
  const upper = typeof text === "string" ? text.trim().toUpperCase() : "";
  return (PLACEMENT_STATUSES as readonly string[]).includes(upper) ? (upper as PlacementStatus) : fallback;
}

function isSideWord(field: string): boolean {
  if (field.length !== 3 && field.length !== 6) return false;
  const upper = field.toUpperCase();
  return upper === "TOP" || upper === "BOTTOM";
}

/** MCAD or ECAD after the side word wins over PLACED or UNPLACED; neither gives PLACED. */
function readStatus(fields: readonly string[], from: number): PlacementStatus {
  let placed: PlacementStatus | undefined;
  for (let i = from; i < fields.length; i++) {
    const upper = fields[i].toUpperCase();
    if (upper === "MCAD" || upper === "ECAD") return upper;
    if (placed === undefined && (upper === "PLACED" || upper === "UNPLACED")) placed = upper;
  }
  return placed ?? "PLACED";
}

/**
 * The three names of a header record. A record that quotes all three is read by its quotes alone,
 * wherever they stand in the line. IDF 3.0 also allows bare names: then the record must be exactly
 * three strings, and one that looks like a location record (a side word, or three numbers) or a
 * comment is not taken.
 */
function readPlacementHeader(line: string): [string, string, string] | undefined {
  const quoted = quotedTexts(line, 3);
  if (quoted !== undefined) return quoted as [string, string, string];
  const tokens = tokenizeIdfRecord(line);
  if (tokens === undefined || tokens.length !== 3) return undefined;
  if (line.trimStart().startsWith("#")) return undefined;
  if (tokens.some(isSideWord)) return undefined;
  if (tokens.every((t) => WHOLE_NUMBER.test(t))) return undefined;
  return [tokens[0], tokens[1], tokens[2]];
}

const INVALID_LOCATION: IdfLocationRecord = {
  x: 0,
  y: 0,
  z: 0,
  rotation: 0,
  side: "TOP",
  status: "PLACED",
  hasValidCoordinates: false,
  hasValidSide: false,
};

// The form nearly every tool writes: x, y, mounting offset and rotation as decimals, then the
// side and status words in capitals, one space apart. The pieces between single spaces are the
// line's fields exactly when each of them reads this way, so the record is the one the general
// reader below would give.
function readPlainLocation(line: string): IdfLocationRecord | undefined {
  // By the positions of the five spaces: splitting builds an array per record and costs more.
  const a = line.indexOf(" ");
  const b = line.indexOf(" ", a + 1);
  const c = line.indexOf(" ", b + 1);
  const d = line.indexOf(" ", c + 1);
  const e = line.indexOf(" ", d + 1);
  if (a < 0 || b < 0 || c < 0 || d < 0 || e < 0 || line.indexOf(" ", e + 1) >= 0) return undefined;
  let side: BoardSide;
  if (e - d === 4 && line.startsWith("TOP", d + 1)) side = "TOP";
  else if (e - d === 7 && line.startsWith("BOTTOM", d + 1)) side = "BOTTOM";
  else return undefined;
  const status = statusAt(line, e + 1);
  if (status === undefined) return undefined;
  const x = plainDecimalAt(line, 0, a);
  const y = plainDecimalAt(line, a + 1, b);
  const z = plainDecimalAt(line, b + 1, c);
  const rotation = plainDecimalAt(line, c + 1, d);
  if (x === undefined || y === undefined || z === undefined || rotation === undefined) return undefined;
  return { x, y, z, rotation, side, status, hasValidCoordinates: true, hasValidSide: true };
}

function statusAt(line: string, from: number): PlacementStatus | undefined {
  const n = line.length - from;
  if (n === 6 && line.startsWith("PLACED", from)) return "PLACED";
  if (n === 8 && line.startsWith("UNPLACED", from)) return "UNPLACED";
  if (n === 4 && line.startsWith("MCAD", from)) return "MCAD";
  if (n === 4 && line.startsWith("ECAD", from)) return "ECAD";
  return undefined;
}

const POWERS_OF_TEN = [1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15];

/**
 * The field from `from` up to `to` as `decimalField` reads it. Up to 15 digits, with at most one
 * point and a leading minus, the digits are an exact integer and the power of ten an exact
 * double, so their one correctly rounded quotient is the number Number() gives; any other field
 * is read by `decimalField`.
 */
function plainDecimalAt(line: string, from: number, to: number): number | undefined {
  let i = from;
  let negative = false;
  let ch = line.charCodeAt(i);
  if (ch === 0x2d) {
    negative = true;
    i++;
  }
  let mantissa = 0;
  let digits = 0;
  let fraction = -1;
  for (; i < to; i++) {
    ch = line.charCodeAt(i);
    if (ch >= 0x30 && ch <= 0x39) {
      mantissa = mantissa * 10 + (ch - 0x30);
      digits++;
    } else if (ch === 0x2e && fraction < 0) {
      fraction = i;
    } else {
      return decimalField(line.slice(from, to));
    }
  }
  if (digits === 0 || digits > 15) return decimalField(line.slice(from, to));
  const value = fraction < 0 ? mantissa : mantissa / POWERS_OF_TEN[to - fraction - 1];
  return negative ? -value : value;
}

/** Reads a location record; the side word decides which of the fields before it are offset and rotation. */
export function parseEmnLocationLine(line: string): IdfLocationRecord {
  const plain = readPlainLocation(line);
  if (plain !== undefined) return plain;
  const f = splitFields(line);
  const x = leadingNumber(f[0]);
  const y = leadingNumber(f[1]);
  if (f.length < 2 || x === undefined || y === undefined) return { ...INVALID_LOCATION };

  const sideIndex = f.findIndex(isSideWord);
  if (sideIndex < 0) {
    return {
      x,
      y,
      z: 0,
      rotation: toIdfNumber(f[2]),
      side: "TOP",
      status: "PLACED",
      hasValidCoordinates: true,
      hasValidSide: false,
    };
  }
  // sideIndex is 0-based: field 5 or later is index 4 or later.
  let z = 0;
  let rotation = 0;
  let valid = true;
  if (sideIndex >= 4) {
    z = toIdfNumber(f[2], NaN);
    rotation = toIdfNumber(f[3], NaN);
  } else if (sideIndex === 3) {
    rotation = toIdfNumber(f[2], NaN);
  }
  // An offset or rotation written but unreadable (NaN, Infinity, a word) is 0, and said so.
  if (Number.isNaN(z)) (z = 0), (valid = false);
  if (Number.isNaN(rotation)) (rotation = 0), (valid = false);
  const record: IdfLocationRecord = {
    x,
    y,
    z,
    rotation,
    side: normalizeIdfSide(f[sideIndex]),
    status: readStatus(f, sideIndex + 1),
    hasValidCoordinates: true,
    hasValidSide: true,
  };
  if (!valid) record.hasValidRotation = false;
  return record;
}

const STATUS_WORD = /(?:^|[ \t])(?:PLACED|UNPLACED|MCAD|ECAD)(?:$|[ \t])/i;

/** Whether the file's version is IDF 2.x, whose placements end with a record of their status alone. */
export function isIdf2Version(version: string | undefined): boolean {
  return version !== undefined && /^2(?:\.|$)/.test(version.trim());
}

/** The status a line holds alone (IDF 2.0's third placement record), if it is one. */
function statusRecord(line: string): PlacementStatus | undefined {
  const upper = line.trim().toUpperCase();
  return (PLACEMENT_STATUSES as readonly string[]).includes(upper) ? (upper as PlacementStatus) : undefined;
}

/**
 * Reads the placement section; positions in the section are the issues' line numbers. A
 * placement whose position does not read, or lies beyond `reach` (the model's reach in the
 * file's unit), is reported and not kept. `version` is the file's IDF version: an IDF 2.0
 * placement is its names, then x, y, rotation and side (no mounting offset), then its status on
 * a line of its own. A status alone on the line after a location that states none is read in
 * any version. `headerLines` gives each placement's header position in the section.
 */
export function parseEmnPlacements(
  lines: readonly string[],
  reach = Infinity,
  version?: string,
): { components: EmnPlacement[]; issues: ImportDiagnostic[]; headerLines: number[] } {
  const components: EmnPlacement[] = [];
  const issues: ImportDiagnostic[] = [];
  const headerLines: number[] = [];
  const idf2 = isIdf2Version(version);
  let i = 0;
  while (i < lines.length) {
    const headerIndex = i;
    const header = readPlacementHeader(lines[i]);
    i++;
    if (header === undefined) continue;
    // Indexed, not destructured: destructuring walks the array's iterator.
    const packageType = header[0];
    const partNumber = header[1];
    const refDes = header[2];
    if (partNumber === "Part No") continue;

    while (i < lines.length && lines[i].trim() === "") i++;
    if (i >= lines.length) {
      issues.push(
        emnDiagnostic("PLACEMENT_LOCATION_MISSING", `Missing location line for ${refDes}`, {
          lineNumber: headerIndex + 1,
          section: "placementRaw",
          line: lines[headerIndex],
        }),
      );
      break;
    }
    const locationLine = lines[i];
    const lineNumber = i + 1;
    i++;
    const location = parseEmnLocationLine(locationLine);
    if (idf2 || !STATUS_WORD.test(locationLine)) {
      let next = i;
      while (next < lines.length && lines[next].trim() === "") next++;
      const status = next < lines.length ? statusRecord(lines[next]) : undefined;
      if (status !== undefined) {
        location.status = status;
        i = next + 1;
      }
    }
    if (!location.hasValidCoordinates || !location.hasValidSide || location.hasValidRotation === false) {
      const where = { lineNumber, section: "placementRaw", line: locationLine };
      if (!location.hasValidCoordinates) {
        issues.push(emnDiagnostic("PLACEMENT_COORDINATE_INVALID", `Invalid placement coordinates for ${refDes}; the component was skipped`, where));
        continue;
      }
      if (!location.hasValidSide) {
        issues.push(emnDiagnostic("PLACEMENT_SIDE_INVALID", `Invalid placement side for ${refDes}; defaulted to TOP`, where));
      }
      if (location.hasValidRotation === false) {
        issues.push(emnDiagnostic("PLACEMENT_ROTATION_INVALID", `Invalid mounting offset or rotation for ${refDes}; defaulted to 0`, where));
      }
    }
    if (Math.abs(location.x) > reach || Math.abs(location.y) > reach || Math.abs(location.z) > reach) {
      const where = { lineNumber, section: "placementRaw", line: locationLine };
      issues.push(emnDiagnostic("VALUE_OUT_OF_RANGE", `Placement of ${refDes} is beyond 1 km; the component was skipped`, where));
      continue;
    }
    headerLines.push(headerIndex + 1);
    components.push({
      packageType,
      partNumber,
      refDes,
      x: location.x,
      y: location.y,
      z: location.z,
      rotation: location.rotation,
      side: location.side,
      placementStatus: location.status,
    });
  }
  return { components, issues, headerLines };
}
