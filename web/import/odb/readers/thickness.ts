// An explicit board thickness written in the job's text (misc/attrlist, profile or outline
// files, MAIN.EDA), in millimetres.
import type { ArchiveEntry } from "@/import/archive";
import { entryText } from "@/import/archive";
import type { ReaderReport } from "../domain/diagnostics";
import { odbUnitFactor, recordLines, unknownUnitMessage, type OdbJobUnit } from "./text";

// The key is found by a pattern; the number after it is read once, at its one place. A number
// pattern that could split a run of digits two ways would try every split of a long run.
const BOARD_KEY = /(?:^|[^a-z0-9_])(?:board|pcb)(?:_| *)thickness[\s=:]+/gi;
const PLAIN_KEY = /^thickness[\s=:]+/i;
const VALUE = /[-+]?(?:\d+(?:\.\d*)?|\.\d+)/y;
const UNIT = /\s*(mm|mil|um|µm|inch|in)?/iy;
const LETTER = /[a-z]/i;

/** The value and its unit word at `at`, when no letter follows them. */
function valueAt(line: string, at: number): { n: number; unit: string } | null {
  VALUE.lastIndex = at;
  const v = VALUE.exec(line);
  if (!v) return null;
  UNIT.lastIndex = VALUE.lastIndex;
  const u = UNIT.exec(line)!;
  // A unit that turns out to be the start of a word is no unit: "1.6 mmx" has none.
  const end = u[1] !== undefined && LETTER.test(line[UNIT.lastIndex] ?? "") ? VALUE.lastIndex : UNIT.lastIndex;
  if (LETTER.test(line[end] ?? "")) return null;
  return { n: Number(v[0]), unit: end === VALUE.lastIndex ? "" : (u[1] ?? "").toLowerCase() };
}

function convert(value: { n: number; unit: string } | null, textFactor: number): number | null {
  if (value === null) return null;
  const { n, unit } = value;
  if (!Number.isFinite(n) || n <= 0) return null;
  if (unit === "mm") return n;
  if (unit === "mil") return n * 0.0254;
  if (unit === "in" || unit === "inch") return n * 25.4;
  if (unit === "um" || unit === "µm") return n * 0.001;
  return n * textFactor;
}

/** The value after the first BOARD or PCB THICKNESS key of the line that has one. */
function boardThickness(line: string, factor: number): { found: boolean; mm: number | null } {
  BOARD_KEY.lastIndex = 0;
  for (let m = BOARD_KEY.exec(line); m !== null; m = BOARD_KEY.exec(line)) {
    const value = valueAt(line, BOARD_KEY.lastIndex);
    if (value !== null) return { found: true, mm: convert(value, factor) };
  }
  return { found: false, mm: null };
}

/** The board thickness a text states, in millimetres; an unknown unit word is told to `onUnknown`. */
export function findThicknessInText(text: string, jobUnit: OdbJobUnit = "INCH", onUnknown?: (word: string) => void): number | null {
  const factor = odbUnitFactor(text, jobUnit, onUnknown);
  let remembered: number | null = null;
  for (const line of recordLines(text)) {
    // Attribute lines are written ".board_thickness=…"; the leading point is no word character.
    const board = boardThickness(line, factor);
    if (board.found) {
      const v = board.mm;
      if (v !== null && v > 0 && v < 100) return v;
      continue;
    }
    if (remembered !== null) continue;
    const plain = PLAIN_KEY.exec(line);
    if (plain) {
      const v = convert(valueAt(line, plain[0].length), factor);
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

export function extractThicknessFromEntries(entries: readonly ArchiveEntry[], jobUnit: OdbJobUnit = "INCH", report: ReaderReport = () => {}): number | null {
  for (const entry of entries) {
    if (!THICKNESS_SOURCE.some((re) => re.test(entry.path))) continue;
    const v = findThicknessInText(entryText(entry), jobUnit, (word) => report(unknownUnitMessage(entry.path, word), "UNITS_UNKNOWN"));
    if (v !== null) return v;
  }
  return null;
}
