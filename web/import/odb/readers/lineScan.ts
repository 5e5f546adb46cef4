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

/** `word` (lower-case letters) at the line start, in any case. */
function startsWithWord(line: string, word: string): boolean {
  if (line.length < word.length) return false;
  for (let i = 0; i < word.length; i++) if ((line.charCodeAt(i) | 0x20) !== word.charCodeAt(i)) return false;
  return true;
}

/** The end of a run of blanks from `i` (`i` itself without one), or NOT_ASCII. */
function blanksEnd(line: string, i: number): number {
  const n = line.length;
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
function numberEnd(line: string, i: number): number {
  const n = line.length;
  let c = line.charCodeAt(i);
  if (c === 0x2b || c === 0x2d) c = line.charCodeAt(++i);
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

/** The key and the value of a "PRP <key> <value>" line, as the property pattern reads them. */
export function propertyParts(line: string): [key: string, value: string] | null {
  if (!startsWithWord(line, "prp")) return null;
  const keyStart = blanksEnd(line, 3);
  if (keyStart === NOT_ASCII) return slowProperty(line);
  if (keyStart === 3) return null;
  let i = keyStart;
  while (i < line.length && isWordCode(line.charCodeAt(i))) i++;
  if (i === keyStart) return null;
  const valueStart = blanksEnd(line, i);
  if (valueStart === NOT_ASCII) return slowProperty(line);
  if (valueStart === i) return null;
  const value = line.slice(valueStart);
  if (LINE_BREAK.test(value)) return null;
  return [line.slice(keyStart, i), value];
}

function slowProperty(line: string): [string, string] | null {
  const m = PROPERTY.exec(line);
  return m ? [m[1], m[2]] : null;
}

/** Whether a line is a property line: the pattern matches. */
export const isPropertyLine = (line: string) => propertyParts(line) !== null;

/** The x and y texts of a "TOP <pin> <x> <y> ..." toeprint line, as the toeprint pattern reads them. */
export function toeprintXY(line: string): [x: string, y: string] | null {
  if (!startsWithWord(line, "top")) return null;
  const pinStart = blanksEnd(line, 3);
  if (pinStart === NOT_ASCII) return slowToeprint(line);
  if (pinStart === 3 || pinStart === line.length) return null;
  let i = pinStart;
  for (; i < line.length; i++) {
    const c = line.charCodeAt(i);
    if (c >= 0x80) return slowToeprint(line);
    if (isBlankCode(c)) break;
  }
  const xStart = blanksEnd(line, i);
  if (xStart === NOT_ASCII) return slowToeprint(line);
  if (xStart === i) return null;
  const xEnd = numberEnd(line, xStart);
  if (xEnd < 0) return null;
  const yStart = blanksEnd(line, xEnd);
  if (yStart === NOT_ASCII) return slowToeprint(line);
  if (yStart === xEnd) return null;
  const yEnd = numberEnd(line, yStart);
  if (yEnd < 0) return null;
  return [line.slice(xStart, xEnd), line.slice(yStart, yEnd)];
}

function slowToeprint(line: string): [string, string] | null {
  const m = TOEPRINT.exec(line);
  return m ? [m[1], m[2]] : null;
}
