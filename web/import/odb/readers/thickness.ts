// An explicit board thickness written in the job's text (misc/attrlist, profile or outline
// files, MAIN.EDA), in millimetres.
import type { ArchiveEntry } from "@/import/archive";
import { entryText } from "@/import/archive";
import { odbUnitFactor, recordLines } from "./text";

const BOARD_THICKNESS = /(?:^|[^a-z0-9_])(?:board|pcb)(?:_| *)thickness(?:[\s=:]+)([-+]?\d*\.?\d+)\s*(mm|mil|um|µm|inch|in)?(?![a-z])/i;
const PLAIN_THICKNESS = /^thickness(?:[\s=:]+)([-+]?\d*\.?\d+)\s*(mm|mil|um|µm|inch|in)?(?![a-z])/i;

function convert(m: RegExpExecArray, textFactor: number): number | null {
  const n = Number(m[1]);
  if (!Number.isFinite(n) || n <= 0) return null;
  const unit = (m[2] ?? "").toLowerCase();
  if (unit === "mm") return n;
  if (unit === "mil") return n * 0.0254;
  if (unit === "in" || unit === "inch") return n * 25.4;
  if (unit === "um" || unit === "µm") return n * 0.001;
  return n * textFactor;
}

export function findThicknessInText(text: string): number | null {
  const factor = odbUnitFactor(text);
  let remembered: number | null = null;
  for (const line of recordLines(text)) {
    // Attribute lines are written ".board_thickness=…"; the leading point is no word character.
    const board = BOARD_THICKNESS.exec(line);
    if (board) {
      const v = convert(board, factor);
      if (v !== null && v > 0 && v < 100) return v;
      continue;
    }
    if (remembered !== null) continue;
    const plain = PLAIN_THICKNESS.exec(line);
    if (plain) {
      const v = convert(plain, factor);
      if (v !== null && v > 0 && v < 100) remembered = v;
    }
  }
  return remembered;
}

const THICKNESS_SOURCE = [
  /\/MAIN\.EDA$/i,
  /\/(?:profile|outline)\//i,
  /(?:^|\/)steps\/[^/]+\/MAIN\.EDA$/i,
  /(?:^|\/)steps\/[^/]+\/profile\//i,
  /(?:^|\/)misc\/attrlist$/i,
];

export function extractThicknessFromEntries(entries: readonly ArchiveEntry[]): number | null {
  for (const entry of entries) {
    if (!THICKNESS_SOURCE.some((re) => re.test(entry.path))) continue;
    const v = findThicknessInText(entryText(entry));
    if (v !== null) return v;
  }
  return null;
}
