// Line splitting, fields and number forms shared by the IDF readers.

const LEADING_DECIMAL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?/;
const FULL_DECIMAL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;
const LEADING_INTEGER = /^[+-]?\d+/;
const BLANKS = /\s+/;

/** Splits at line feeds, dropping a carriage return directly before each; a final break leaves an empty last line. */
export function splitIdfLines(text: string): string[] {
  const lines = text.split("\n");
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (line.endsWith("\r")) lines[i] = line.slice(0, -1);
  }
  return lines;
}

/** The runs of non-blank characters of the trimmed line. */
export function splitFields(line: string): string[] {
  const trimmed = line.trim();
  return trimmed === "" ? [] : trimmed.split(BLANKS);
}

/** The longest decimal prefix of a field ('1.5mm' reads 1.5); undefined without one or when infinite. */
export function leadingNumber(field: string | undefined): number | undefined {
  if (field === undefined) return undefined;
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

function isBlank(c: number): boolean {
  return c === 0x20 || c === 0x09 || c === 0x0b || c === 0x0c || c === 0x0d || c === 0xa0 || c === 0xfeff;
}

/** Six fixed decimals of the value read as a whole number ('12.345600'; anything unreadable is "0.000000"). */
export function formatIdfNumber(value: unknown): string {
  return toIdfNumber(value).toFixed(6);
}
