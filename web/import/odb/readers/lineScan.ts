// Hand-written matchers for the record lines that make up most of a placement file. Each gives
// exactly what its regular expression gives; a line with a character past ASCII where white
// space may stand is handed to the expression itself, since `\s` knows Unicode blanks.
// JavaScriptCore builds a match array per `exec`, which on a hundred thousand lines costs more
// than the reading.

const PROPERTY = /^PRP\s+([A-Za-z0-9_]+)\s+(.*)$/i;
const TOEPRINT = /^TOP\s+\S+\s+([-+]?(?:\d+(?:\.\d+)?|\.\d+))\s+([-+]?(?:\d+(?:\.\d+)?|\.\d+))/i;
/** What `.` does not match. */
const LINE_BREAK = /[\n\r\u2028\u2029]/;

/** ASCII white space, which is what `\s` matches below 0x80. */
export const isBlankCode = (c: number) => c === 0x20 || (c >= 0x09 && c <= 0x0d);
/** What `trim` removes and `\s` matches: white space and line terminators. */
export function isTrimCode(c: number): boolean {
  if (c <= 0x20) return c === 0x20 || (c >= 0x09 && c <= 0x0d);
  if (c < 0xa0) return false;
  return (
    c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 ||
    c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff
  );
}

const isDigitCode = (c: number) => c >= 0x30 && c <= 0x39;
const isWordCode = (c: number) => isDigitCode(c) || c === 0x5f || ((c | 0x20) >= 0x61 && (c | 0x20) <= 0x7a);
const NOT_ASCII = -1;

/** `word` (lower-case letters) at `from`, in any case. */
function startsWithWord(line: string, from: number, to: number, word: string): boolean {
  if (to - from < word.length) return false;
  for (let i = 0; i < word.length; i++) if ((line.charCodeAt(from + i) | 0x20) !== word.charCodeAt(i)) return false;
  return true;
}

/** The end of a run of blanks from `i` before `n` (`i` itself without one), or NOT_ASCII. */
function blanksEnd(line: string, i: number, n: number): number {
  while (i < n) {
    const c = line.charCodeAt(i);
    if (c >= 0x80) return NOT_ASCII;
    if (!isBlankCode(c)) break;
    i++;
  }
  return i;
}

/**
 * The end of the longest `[-+]?(?:\d+(?:\.\d+)?|\.\d+)` from `i`, or -2 without one. Any shorter
 * match ends before a digit or a ".", so it is never followed by white space either.
 */
export function plainDecimalEnd(line: string, i: number, n: number): number {
  let c = line.charCodeAt(i);
  if (i < n && (c === 0x2b || c === 0x2d)) c = line.charCodeAt(++i);
  const start = i;
  while (i < n && isDigitCode(line.charCodeAt(i))) i++;
  const whole = i > start;
  if (i + 1 < n && line.charCodeAt(i) === 0x2e && isDigitCode(line.charCodeAt(i + 1))) {
    i += 2;
    while (i < n && isDigitCode(line.charCodeAt(i))) i++;
    return i;
  }
  return whole ? i : -2;
}

/** Where a property or toeprint line's parts lie in its text; `slow` holds them when the pattern had to read the line. */
export interface LineSpans {
  start1: number;
  end1: number;
  start2: number;
  end2: number;
  slow: [string, string] | null;
}

export const newLineSpans = (): LineSpans => ({ start1: 0, end1: 0, start2: 0, end2: 0, slow: null });

function slowResult(out: LineSpans, parts: [string, string] | null): boolean {
  out.slow = parts;
  return parts !== null;
}

/** Whether `text[from, to)` holds a character that `.` does not match. */
function hasLineBreak(text: string, from: number, to: number): boolean {
  for (let i = from; i < to; i++) {
    const c = text.charCodeAt(i);
    if (c === 0x0a || c === 0x0d || c === 0x2028 || c === 0x2029) return true;
  }
  return false;
}

/**
 * Where the key (1) and the value (2) of a "PRP <key> <value>" line `text[from, to)` lie, as the
 * property pattern reads them: false when it is no property line.
 */
export function propertySpans(text: string, from: number, to: number, out: LineSpans): boolean {
  out.slow = null;
  if (!startsWithWord(text, from, to, "prp")) return false;
  const keyStart = blanksEnd(text, from + 3, to);
  if (keyStart === NOT_ASCII) return slowResult(out, slowProperty(text.slice(from, to)));
  if (keyStart === from + 3) return false;
  let i = keyStart;
  while (i < to && isWordCode(text.charCodeAt(i))) i++;
  if (i === keyStart) return false;
  const valueStart = blanksEnd(text, i, to);
  if (valueStart === NOT_ASCII) return slowResult(out, slowProperty(text.slice(from, to)));
  if (valueStart === i || hasLineBreak(text, valueStart, to)) return false;
  out.start1 = keyStart;
  out.end1 = i;
  out.start2 = valueStart;
  out.end2 = to;
  return true;
}

const spans = newLineSpans();

function slowProperty(line: string): [string, string] | null {
  const m = PROPERTY.exec(line);
  return m ? [m[1], m[2]] : null;
}

/** Whether a line is a property line: the pattern matches. */
export const isPropertyLine = (line: string) => propertySpans(line, 0, line.length, spans);

/** Where the x (1) and y (2) texts of a "TOP <pin> <x> <y> ..." toeprint line `text[from, to)` lie, as the toeprint pattern reads them. */
export function toeprintSpans(text: string, from: number, to: number, out: LineSpans): boolean {
  out.slow = null;
  if (!startsWithWord(text, from, to, "top")) return false;
  const pinStart = blanksEnd(text, from + 3, to);
  if (pinStart === NOT_ASCII) return slowResult(out, slowToeprint(text.slice(from, to)));
  if (pinStart === from + 3 || pinStart === to) return false;
  let i = pinStart;
  for (; i < to; i++) {
    const c = text.charCodeAt(i);
    if (c >= 0x80) return slowResult(out, slowToeprint(text.slice(from, to)));
    if (isBlankCode(c)) break;
  }
  const xStart = blanksEnd(text, i, to);
  if (xStart === NOT_ASCII) return slowResult(out, slowToeprint(text.slice(from, to)));
  if (xStart === i) return false;
  const xEnd = plainDecimalEnd(text, xStart, to);
  if (xEnd < 0) return false;
  const yStart = blanksEnd(text, xEnd, to);
  if (yStart === NOT_ASCII) return slowResult(out, slowToeprint(text.slice(from, to)));
  if (yStart === xEnd) return false;
  const yEnd = plainDecimalEnd(text, yStart, to);
  if (yEnd < 0) return false;
  out.start1 = xStart;
  out.end1 = xEnd;
  out.start2 = yStart;
  out.end2 = yEnd;
  return true;
}

function slowToeprint(line: string): [string, string] | null {
  const m = TOEPRINT.exec(line);
  return m ? [m[1], m[2]] : null;
}

// Powers of ten up to the largest a double holds exactly.
const EXACT_TENS = Array.from({ length: 23 }, (_, k) => 10 ** k);

/**
 * `Number(text.slice(from, to))` of a span `[-+]?(?:\d+(?:\.\d+)?|\.\d+)`, without the string:
 * up to 15 digits and 22 decimals, the digits as a whole number over a power of ten is one
 * correctly rounded division, which is exactly what Number gives. Longer spans take Number.
 */
export function spanNumber(text: string, from: number, to: number): number {
  let i = from;
  let c = text.charCodeAt(i);
  const negative = c === 0x2d;
  if (negative || c === 0x2b) i++;
  let digits = 0;
  let decimals = -1;
  let m = 0;
  for (; i < to; i++) {
    c = text.charCodeAt(i);
    if (c === 0x2e) {
      decimals = 0;
      continue;
    }
    m = m * 10 + (c - 0x30);
    digits++;
    if (decimals >= 0) decimals++;
  }
  if (digits > 15 || decimals > 22) return Number(text.slice(from, to));
  const v = decimals > 0 ? m / EXACT_TENS[decimals] : m;
  return negative ? -v : v;
}

/**
 * The blank-separated tokens of `text[from, to)` before its first ";", as `tokenizeLine` cuts
 * them, into `spans` (start, end, ...): how many there are, one more than `spans` holds when
 * further tokens follow, or -1 when a quote or a character past ASCII comes first in the tokens
 * read, which the tokenizer's general rules handle.
 */
export function recordTokenSpans(text: string, from: number, to: number, spans: Int32Array): number {
  const capacity = spans.length >> 1;
  let i = from;
  let n = 0;
  for (;;) {
    while (i < to && isBlankCode(text.charCodeAt(i))) i++;
    if (i >= to || text.charCodeAt(i) === 0x3b /* ; */) return n;
    if (n === capacity) return n + 1;
    const start = i;
    let c = 0;
    for (; i < to; i++) {
      c = text.charCodeAt(i);
      if (c === 0x3b || isBlankCode(c)) break;
      if (c === 0x22 || c === 0x27 || c >= 0x80) return -1;
    }
    spans[2 * n] = start;
    spans[2 * n + 1] = i;
    n++;
    if (c === 0x3b) return n;
  }
}

/** `Number` of the token span `k`: a plain decimal is read in place, anything else through its text. */
export function spanValue(text: string, spans: Int32Array, k: number): number {
  const s = spans[2 * k];
  const e = spans[2 * k + 1];
  return plainDecimalEnd(text, s, e) === e ? spanNumber(text, s, e) : Number(text.slice(s, e));
}
