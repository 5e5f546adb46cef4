// Line splitting, fields and number forms shared by the IDF readers.

const LEADING_DECIMAL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?/;
const FULL_DECIMAL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;
const LEADING_INTEGER = /^[+-]?\d+/;

/** Splits at line feeds, dropping a carriage return directly before each; a final break leaves an empty last line. */
export function splitIdfLines(text: string): string[] {
  const lines = text.split("\n");
  // Most files hold no carriage return at all: one search spares a test per line.
  if (!text.includes("\r")) return lines;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (line.endsWith("\r")) lines[i] = line.slice(0, -1);
  }
  return lines;
}

/** An IDF 3.0 comment line: its first non-blank character is "#". */
export function isIdfComment(trimmed: string): boolean {
  return trimmed.charCodeAt(0) === 0x23;
}

/** The runs of non-blank characters of the trimmed line. */
export function splitFields(line: string): string[] {
  // A hand-written scan: boards hold tens of thousands of records, and splitting by a pattern
  // costs several times as much.
  const fields: string[] = [];
  const n = line.length;
  let i = 0;
  while (i < n) {
    while (i < n && isBlank(line.charCodeAt(i))) i++;
    if (i >= n) break;
    let j = i + 1;
    while (j < n && !isBlank(line.charCodeAt(j))) j++;
    fields.push(line.slice(i, j));
    i = j;
  }
  return fields;
}

/** Whether Number() may read the field: it starts like a decimal and is no 0x, 0b or 0o literal. */
function startsLikeDecimal(field: string): boolean {
  if (field.length === 0) return false;
  const c = field.charCodeAt(0);
  if (c === 0x30 && field.length > 1) {
    const next = field.charCodeAt(1) | 0x20;
    return next !== 0x78 && next !== 0x62 && next !== 0x6f;
  }
  return (c >= 0x30 && c <= 0x39) || c === 0x2b || c === 0x2d || c === 0x2e;
}

/**
 * A field that reads as a decimal number in full with no blank at its start (leading and whole
 * number forms then agree on it); undefined otherwise, and for infinite values.
 */
export function decimalField(field: string): number | undefined {
  if (!startsLikeDecimal(field)) return undefined;
  const value = Number(field);
  return Number.isFinite(value) ? value : undefined;
}

/** The longest decimal prefix of a field ('1.5mm' reads 1.5); undefined without one or when infinite. */
export function leadingNumber(field: string | undefined): number | undefined {
  if (field === undefined) return undefined;
  // Most fields are whole numbers; Number() reads those without building a match.
  const whole = decimalField(field);
  if (whole !== undefined) return whole;
  const m = LEADING_DECIMAL.exec(field);
  if (m === null) return undefined;
  const value = Number(m[0]);
  return Number.isFinite(value) ? value : undefined;
}

/** Optional sign and digits at the start of a field ("2.7" reads 2); undefined without them. */
export function leadingInteger(field: string | undefined): number | undefined {
  if (field === undefined) return undefined;
  const m = LEADING_INTEGER.exec(field);
  if (m === null) return undefined;
  const value = Number(m[0]);
  return Number.isFinite(value) ? value : undefined;
}

/** A finite number, or a text that reads as a decimal number in full; anything else is the default. */
export function toIdfNumber(value: unknown, fallback = 0): number {
  if (typeof value === "number") return Number.isFinite(value) ? value : fallback;
  if (typeof value !== "string") return fallback;
  const trimmed = value.trim();
  if (startsLikeDecimal(trimmed)) {
    const whole = Number(trimmed);
    if (Number.isFinite(whole)) return whole;
  }
  if (!FULL_DECIMAL.test(trimmed)) return fallback;
  const parsed = Number(trimmed);
  return Number.isFinite(parsed) ? parsed : fallback;
}

/**
 * Splits one IDF record into its strings. IDF 3.0 quotes a string only when it must (one holding
 * blanks), so a token is either a double-quoted text (without its quotes, possibly empty) or a run
 * of non-blank characters. An opening quote without its closing one makes the record unreadable.
 */
export function tokenizeIdfRecord(line: string): string[] | undefined {
  const tokens: string[] = [];
  const n = line.length;
  let i = 0;
  while (i < n) {
    const c = line.charCodeAt(i);
    if (isBlank(c)) {
      i++;
      continue;
    }
    if (c === 0x22) {
      const close = line.indexOf('"', i + 1);
      if (close < 0) return undefined;
      tokens.push(line.slice(i + 1, close));
      i = close + 1;
      continue;
    }
    let j = i + 1;
    while (j < n && !isBlank(line.charCodeAt(j))) j++;
    tokens.push(line.slice(i, j));
    i = j;
  }
  return tokens;
}

/** Whether the characters from `from` up to, not including, `to` are one or more blanks. */
function blanksBetween(line: string, from: number, to: number): boolean {
  if (to <= from) return false;
  for (let i = from; i < to; i++) if (!isBlank(line.charCodeAt(i))) return false;
  return true;
}

/**
 * The first run of two or three double-quoted texts (each possibly empty) separated by white
 * space, anywhere in the line, without their quotes; undefined when the line has none. Reads as
 * the pattern `"([^"]*)"\s+"([^"]*)"...` does, by the positions of the line's quotes: a placement
 * section holds tens of thousands of such records, and a capturing match costs several times as
 * much. The quotes tried are a window of positions that slides one quote at a time, as the
 * pattern's start slides to the next quote.
 */
export function quotedTexts(line: string, count: 2 | 3): string[] | undefined {
  let a = line.indexOf('"');
  if (a < 0) return undefined;
  let b = line.indexOf('"', a + 1);
  if (b < 0) return undefined;
  let c = line.indexOf('"', b + 1);
  if (c < 0) return undefined;
  let d = line.indexOf('"', c + 1);
  if (count === 2) {
    while (d >= 0) {
      if (blanksBetween(line, b + 1, c)) return [line.slice(a + 1, b), line.slice(c + 1, d)];
      a = b;
      b = c;
      c = d;
      d = line.indexOf('"', d + 1);
    }
    return undefined;
  }
  if (d < 0) return undefined;
  let e = line.indexOf('"', d + 1);
  if (e < 0) return undefined;
  let f = line.indexOf('"', e + 1);
  while (f >= 0) {
    if (blanksBetween(line, b + 1, c) && blanksBetween(line, d + 1, e)) {
      return [line.slice(a + 1, b), line.slice(c + 1, d), line.slice(e + 1, f)];
    }
    a = b;
    b = c;
    c = d;
    d = e;
    e = f;
    f = line.indexOf('"', f + 1);
  }
  return undefined;
}

/** The characters String.prototype.trim and \s treat as white space. */
export function isBlank(c: number): boolean {
  if (c <= 0x20) return c === 0x20 || (c >= 0x09 && c <= 0x0d);
  if (c < 0xa0) return false;
  return (
    c === 0xa0 ||
    c === 0x1680 ||
    (c >= 0x2000 && c <= 0x200a) ||
    c === 0x2028 ||
    c === 0x2029 ||
    c === 0x202f ||
    c === 0x205f ||
    c === 0x3000 ||
    c === 0xfeff
  );
}

/** A string as an IDF 3.0 record writes it: quoted when it holds a blank or nothing (a quote inside becomes "_"). */
export function quoteIdfString(text: string): string {
  return text === "" || /\s/.test(text) ? `"${text.replace(/"/g, "_")}"` : text;
}

/** Six fixed decimals of the value read as a whole number ('12.345600'; anything unreadable is "0.000000"). */
export function formatIdfNumber(value: unknown): string {
  return toIdfNumber(value).toFixed(6);
}
