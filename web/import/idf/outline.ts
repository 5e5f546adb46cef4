// IDF outline sections: an optional thickness line, then one "label x y angle" line per point.

import type { ContourPoint } from "@/project/contour";
import { boardOutlineExtent } from "@/project/outlineExtent";

import { emnDiagnostic, type ImportDiagnostic } from "../diagnostics/types";
import { formatIdfNumber, leadingInteger, leadingNumber, splitFields } from "./fields";
import type { BoardOutlinePoint, BoardOutlineSectionResult, PcbStats } from "./types";

/** The thickness a board file gets when its own cannot be read: the default stack-up's. */
export const DEFAULT_BOARD_THICKNESS_MM = 1.6;

/**
 * Reads an outline section's lines into loops ordered by label. Positions in the section are the
 * issues' line numbers. Points are kept exactly as written: nothing is closed or de-duplicated.
 * `reach` is the model's reach in the file's unit: a point or thickness beyond it is an error
 * and is not kept.
 */
export function parseBoardOutlineSectionDetailed(lines: readonly string[], reach = Infinity): BoardOutlineSectionResult {
  const issues: ImportDiagnostic[] = [];
  const loops = new Map<number, BoardOutlinePoint[]>();
  let thickness = 0;
  let thicknessDefaulted = false;
  for (let i = 0; i < lines.length; i++) {
    const raw = lines[i];
    const f = splitFields(raw);
    if (f.length === 0) continue;
    const where = { lineNumber: i + 1, section: "boardOutline", line: raw };
    if (f.length === 1) {
      const value = leadingNumber(f[0]);
      if (value === undefined) {
        issues.push(emnDiagnostic("BOARD_THICKNESS_INVALID", `Invalid board thickness ${f[0]}; the default ${DEFAULT_BOARD_THICKNESS_MM} mm is used`, where));
        thicknessDefaulted = true;
      } else if (Math.abs(value) > reach) {
        issues.push(emnDiagnostic("VALUE_OUT_OF_RANGE", `Board thickness ${f[0]} is beyond 1 km; the default ${DEFAULT_BOARD_THICKNESS_MM} mm is used`, where));
        thicknessDefaulted = true;
      } else {
        thickness = value;
        thicknessDefaulted = false;
      }
      continue;
    }
    if (f.length === 2) {
      issues.push(emnDiagnostic("BOARD_OUTLINE_FIELDS_SHORT", "Board outline has fewer than 3 fields", where));
      continue;
    }
    const label = leadingInteger(f[0]);
    if (label === undefined || label < 0) {
      issues.push(emnDiagnostic("BOARD_LOOP_ID_INVALID", `Invalid loop id: ${f[0]}`, where));
      continue;
    }
    const x = leadingNumber(f[1]);
    const y = leadingNumber(f[2]);
    if (x === undefined || y === undefined) {
      issues.push(emnDiagnostic("BOARD_COORDINATE_INVALID", "Invalid board outline coordinates", where));
      continue;
    }
    if (Math.abs(x) > reach || Math.abs(y) > reach) {
      issues.push(emnDiagnostic("VALUE_OUT_OF_RANGE", "Board outline point beyond 1 km; the point was skipped", where));
      continue;
    }
    let angle = 0;
    if (f.length >= 4) {
      const read = leadingNumber(f[3]);
      if (read === undefined) {
        issues.push(emnDiagnostic("BOARD_ANGLE_INVALID", "Invalid board angle; defaulted to 0", where));
      } else {
        angle = read;
      }
    }
    // -0 is loop 0.
    const id = label === 0 ? 0 : label;
    const point: BoardOutlinePoint = { x, y, id, angle };
    const loop = loops.get(id);
    if (loop) loop.push(point);
    else loops.set(id, [point]);
  }
  const outlineLoops = [...loops.keys()].sort((a, b) => a - b).map((id) => loops.get(id)!);
  const result: BoardOutlineSectionResult["result"] = { outlineLoops, thickness };
  if (thicknessDefaulted) result.thicknessDefaulted = true;
  return { result, issues };
}

/** Extent of the loops, full circles and arc bulges included; zeros without points. */
export function calculateBoardStats(loops: readonly (readonly ContourPoint[])[], thickness: number): PcbStats {
  // A round board is one full circle: its two points span only the radius.
  const extent = boardOutlineExtent(loops);
  if (extent === undefined) return { width: 0, height: 0, thickness };
  return { width: extent.maxX - extent.minX, height: extent.maxY - extent.minY, thickness };
}

/** Point lines of the loops, each labelled with its loop's position in the list. */
export function outlineLoopsToIdfLines(loops: readonly (readonly { x: number; y: number; angle?: number }[])[]): string[] {
  const out: string[] = [];
  loops.forEach((loop, k) => {
    for (const p of loop) {
      out.push(`${k} ${formatIdfNumber(p.x)} ${formatIdfNumber(p.y)} ${formatIdfNumber(p.angle ?? 0)}`);
    }
  });
  return out;
}
