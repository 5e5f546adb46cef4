// Small text helpers shared by the ODB++ readers.

/** Lines of a text, trimmed, without blank lines and "#" or ";" comments. */
export function recordLines(text: string): string[] {
  const out: string[] = [];
  const keep = (raw: string) => {
    const line = raw.trim();
    if (line === "") return;
    const first = line.charCodeAt(0);
    if (first !== 0x23 /* # */ && first !== 0x3b /* ; */) out.push(line);
  };
  // Lines found by index: a split by pattern is slow in JavaScriptCore. Most files end their
  // lines with LF alone; a CR anywhere takes the general split.
  if (text.indexOf("\r") >= 0) {
    for (const raw of text.split(/\r?\n|\r/)) keep(raw);
    return out;
  }
  for (let start = 0; start <= text.length; ) {
    let end = text.indexOf("\n", start);
    if (end < 0) end = text.length;
    keep(text.slice(start, end));
    start = end + 1;
  }
  return out;
}

/**
 * The word after the first `UNITS=` at a line start, upper-cased; without one, the word of the
 * older features-file form "U INCH" or "U MM"; null without either.
 */
export function unitsWord(text: string): string | null {
  const m = /^[ \t]*UNITS[ \t]*=[ \t]*([^\s;]*)/im.exec(text);
  if (m) return m[1].toUpperCase();
  const short = /^[ \t]*U[ \t]+(INCH|MM)[ \t]*$/im.exec(text);
  return short ? short[1].toUpperCase() : null;
}

/** The unit a job's coordinates are in: what its files state, else the ODB++ default, inch. */
export type OdbJobUnit = "INCH" | "MM";

/** The unit word a file states, else the job's unit: a file without a UNITS line is in it. */
export function fileUnitWord(text: string, jobUnit: OdbJobUnit): string {
  return unitsWord(text) ?? jobUnit;
}

const KNOWN_UNIT_WORDS = new Set(["INCH", "MM", "MIL", "UM", "µM", "ΜM"]);

/** The warning of a file whose UNITS line names a unit the readers do not know. */
export function unknownUnitMessage(path: string, word: string): string {
  return `${path} states UNITS=${word}, which is no ODB++ unit; its lengths were read as millimetres (MM).`;
}

/** Tells `onUnknown` of a stated unit word the readers do not know (they read it as MM). */
export function checkUnitWord(word: string, onUnknown: ((word: string) => void) | undefined): string {
  if (onUnknown !== undefined && !KNOWN_UNIT_WORDS.has(word)) onUnknown(word);
  return word;
}

/** INCH 25.4, MIL 0.0254, UM or µM 0.001, anything else 1 (told to `onUnknown`). */
export function odbUnitFactor(text: string, jobUnit: OdbJobUnit = "INCH", onUnknown?: (word: string) => void): number {
  const word = checkUnitWord(fileUnitWord(text, jobUnit), onUnknown);
  if (word === "INCH") return 25.4;
  if (word === "MIL") return 0.0254;
  if (word === "UM" || word === "µM" || word === "ΜM") return 0.001;
  return 1;
}

/** INCH 25.4, anything else 1: placement and eda/data files know only the two units. */
export function inchOrMmFactor(text: string, jobUnit: OdbJobUnit = "INCH", onUnknown?: (word: string) => void): number {
  return checkUnitWord(fileUnitWord(text, jobUnit), onUnknown) === "INCH" ? 25.4 : 1;
}

/** A token that reads as a finite number, else null. */
export function toNumber(token: string | undefined): number | null {
  if (token === undefined || token === "") return null;
  const n = Number(token);
  return Number.isFinite(n) ? n : null;
}

// Each number shape splits a run of digits one way only: a pattern that could split it two ways
// would try every split of a long run before failing.
export const isPlainDecimal = (token: string) => /^[-+]?(?:\d+(?:\.\d*)?|\.\d+)$/.test(token);
