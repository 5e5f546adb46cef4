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
function numberEnd(line: string, i: number, n: number): number {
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

/**
 * The key and the value of a "PRP <key> <value>" line, as the property pattern reads them. The
 * line may be given as `text[from, to)`, so a file's lines need no string of their own.
 */
export function propertyParts(text: string, from = 0, to = text.length): [key: string, value: string] | null {
  if (!startsWithWord(text, from, to, "prp")) return null;
  const keyStart = blanksEnd(text, from + 3, to);
  if (keyStart === NOT_ASCII) return slowProperty(text.slice(from, to));
  if (keyStart === from + 3) return null;
  let i = keyStart;
  while (i < to && isWordCode(text.charCodeAt(i))) i++;
  if (i === keyStart) return null;
  const valueStart = blanksEnd(text, i, to);
  if (valueStart === NOT_ASCII) return slowProperty(text.slice(from, to));
  if (valueStart === i) return null;
  const value = text.slice(valueStart, to);
  if (LINE_BREAK.test(value)) return null;
  return [text.slice(keyStart, i), value];
}

function slowProperty(line: string): [string, string] | null {
  const m = PROPERTY.exec(line);
  return m ? [m[1], m[2]] : null;
}

/** Whether a line is a property line: the pattern matches. */
export const isPropertyLine = (line: string) => propertyParts(line) !== null;

/** The x and y texts of a "TOP <pin> <x> <y> ..." toeprint line (or `text[from, to)`), as the toeprint pattern reads them. */
export function toeprintXY(text: string, from = 0, to = text.length): [x: string, y: string] | null {
  if (!startsWithWord(text, from, to, "top")) return null;
  const pinStart = blanksEnd(text, from + 3, to);
  if (pinStart === NOT_ASCII) return slowToeprint(text.slice(from, to));
  if (pinStart === from + 3 || pinStart === to) return null;
  let i = pinStart;
  for (; i < to; i++) {
    const c = text.charCodeAt(i);
    if (c >= 0x80) return slowToeprint(text.slice(from, to));
    if (isBlankCode(c)) break;
  }
  const xStart = blanksEnd(text, i, to);
  if (xStart === NOT_ASCII) return slowToeprint(text.slice(from, to));
  if (xStart === i) return null;
  const xEnd = numberEnd(text, xStart, to);
  if (xEnd < 0) return null;
  const yStart = blanksEnd(text, xEnd, to);
  if (yStart === NOT_ASCII) return slowToeprint(text.slice(from, to));
  if (yStart === xEnd) return null;
  const yEnd = numberEnd(text, yStart, to);
  if (yEnd < 0) return null;
  return [text.slice(xStart, xEnd), text.slice(yStart, yEnd)];
}

function slowToeprint(line: string): [string, string] | null {
  const m = TOEPRINT.exec(line);
  return m ? [m[1], m[2]] : null;
}
