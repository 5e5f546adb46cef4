// The words every shape of component record shares (sides, rotation, generated names), and the
// standard positional CMP record read in place from its token spans. Most of a large job's
// components are standard records: read without token strings, the placement files of the
// synthetic 10,000-component job take about 35 ms of CPU time, against 70 ms or more when every
// record goes through the general rules.
import type { BoardSide } from "@/project/types";
import type { OdbRotationMode } from "../domain/diagnostics";
import { remapRotationCw } from "../domain/rotation";
import { isBlankCode, isTrimCode, recordTokenSpans, spanValue } from "./lineScan";
import type { OdbPlacementRecord } from "./cmpRecords";

/** The words of a side column (any case) and the side each names. */
const SIDE_WORDS: readonly (readonly [word: string, side: BoardSide])[] = [
  ["top", "TOP"],
  ["bottom", "BOTTOM"],
  ["t", "TOP"],
  ["b", "BOTTOM"],
  ["0", "TOP"],
  ["1", "BOTTOM"],
];
const SIDE_OF_WORD: ReadonlyMap<string, BoardSide> = new Map(SIDE_WORDS);

export const isSideWord = (t: string) => SIDE_OF_WORD.has(t.toLowerCase());

/** The side a side word names; the top side for any other word. */
export const sideOfWord = (t: string): BoardSide => SIDE_OF_WORD.get(t.toLowerCase()) ?? "TOP";

/** A side= value or a side column: bot… or a side word of the bottom side is the bottom side. */
export function sideOfValue(v: string): BoardSide {
  const l = v.toLowerCase();
  return l.startsWith("bot") ? "BOTTOM" : (SIDE_OF_WORD.get(l) ?? "TOP");
}

export const recordRotation = (value: number, mode: OdbRotationMode) => (mode === "cw" ? remapRotationCw(value) : value);

/** The name of a record that states none, from its prefix and position. */
export const generatedName = (prefix: string, x: number, y: number) =>
  `${prefix}_${Math.abs(Math.round(x * 1000))}_${Math.abs(Math.round(y * 1000))}`;

/**
 * Whether some "=" of the line `text[from, to)` follows the letter `lower` (in either case) and
 * blanks: what an "x=" or "y=" key needs. Standard records have none, and skip the key patterns.
 */
export function keyBeforeEquals(text: string, lower: number, from = 0, to = text.length): boolean {
  for (let at = text.indexOf("=", from); at >= 0 && at < to; at = text.indexOf("=", at + 1)) {
    let i = at - 1;
    while (i >= from && isTrimCode(text.charCodeAt(i))) i--;
    if (i >= from && (text.charCodeAt(i) | 0x20) === lower) return true;
  }
  return false;
}

// The token spans of a standard record line: start and end of each of the first eight tokens
// after "CMP". Reused: every component of a file passes here.
const tokenSpans = new Int32Array(16);

/** The token span `k` as a finite number, or null. */
function spanNum(text: string, k: number): number | null {
  const v = spanValue(text, tokenSpans, k);
  return Number.isFinite(v) ? v : null;
}

function startsWithWordAt(text: string, at: number, word: string): boolean {
  for (let i = 0; i < word.length; i++) if ((text.charCodeAt(at + i) | 0x20) !== word.charCodeAt(i)) return false;
  return true;
}

/** The side the token span `k` names when it spells a side word (ASCII, any case). */
function spanSideWord(text: string, k: number): BoardSide | undefined {
  const s = tokenSpans[2 * k];
  const length = tokenSpans[2 * k + 1] - s;
  for (let w = 0; w < SIDE_WORDS.length; w++) {
    const [word, side] = SIDE_WORDS[w];
    if (length === word.length && startsWithWordAt(text, s, word)) return side;
  }
  return undefined;
}

/** `sideOfValue` of the token span `k` (ASCII). */
function spanSide(text: string, k: number): BoardSide {
  const s = tokenSpans[2 * k];
  if (tokenSpans[2 * k + 1] - s >= 3 && startsWithWordAt(text, s, "bot")) return "BOTTOM";
  return spanSideWord(text, k) ?? "TOP";
}

function spanIsDigits(text: string, k: number): boolean {
  const e = tokenSpans[2 * k + 1];
  for (let i = tokenSpans[2 * k]; i < e; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x30 || c > 0x39) return false;
  }
  return true;
}

const spanText = (text: string, k: number) => text.slice(tokenSpans[2 * k], tokenSpans[2 * k + 1]);

/**
 * The positional "CMP" record of the line `text[from, to)` (printable at both ends), read in
 * place: what the placement reader's general rules give for its tokens, without the token
 * strings it does not keep. Null when the line needs the general reading: keys, quotes,
 * characters past ASCII, or no position.
 */
export function standardRecord(
  text: string,
  from: number,
  to: number,
  defaultSide: BoardSide,
  mode: OdbRotationMode,
): Omit<OdbPlacementRecord, "topPins" | "height"> | null {
  if (to - from < 4 || !startsWithWordAt(text, from, "cmp") || !isBlankCode(text.charCodeAt(from + 3))) return null;
  if (keyBeforeEquals(text, 0x78 /* x */, from, to) && keyBeforeEquals(text, 0x79 /* y */, from, to)) return null;
  const read = recordTokenSpans(text, from + 3, to, tokenSpans);
  if (read < 3) return null;
  // Tokens past the eighth play no part.
  const n = Math.min(read, 8);
  const x = spanNum(text, 1);
  const y = spanNum(text, 2);
  if (x === null || y === null) return null;
  let cmpPkgIndex: string | undefined;
  let side = defaultSide;
  let refDes: string | undefined;
  let pkg: string | undefined;
  if (spanIsDigits(text, 0)) {
    cmpPkgIndex = spanText(text, 0);
    const sideWord = n > 5 ? spanSideWord(text, 5) : undefined;
    if (sideWord !== undefined) {
      side = sideWord;
      pkg = n > 6 ? spanText(text, 6) : undefined;
      refDes = n > 7 ? spanText(text, 7) : pkg;
    } else {
      refDes = n > 5 ? spanText(text, 5) : undefined;
      pkg = n > 6 ? spanText(text, 6) : undefined;
    }
  } else {
    refDes = spanText(text, 0);
    if (n > 5) side = spanSide(text, 5);
    pkg = n > 6 ? spanText(text, 6) : undefined;
  }
  const rot = n > 3 ? (spanNum(text, 3) ?? 0) : 0;
  const name = refDes || pkg || generatedName("CMP", x, y);
  return {
    refDes: name,
    pkg: pkg || refDes || name,
    partNumberHint: pkg || refDes || name,
    cmpPkgIndex,
    x,
    y,
    rotation: recordRotation(rot, mode),
    side,
  };
}
