// Text conversions and the line tokenizer shared by every ODB++ reader.
import type { ArchiveEntry } from "./types";

const utf8Lenient = new TextDecoder("utf-8");
const utf8Strict = new TextDecoder("utf-8", { fatal: true });
const utf8Encoder = new TextEncoder();

/** The entry's bytes as UTF-8; malformed sequences become U+FFFD. */
export function entryText(entry: ArchiveEntry): string {
  return utf8Lenient.decode(entry.data);
}

export function encodeText(text: string): Uint8Array {
  return utf8Encoder.encode(text);
}

/** One byte per character, for names written by tools that know no UTF-8. */
export function decodeLatin1(bytes: Uint8Array): string {
  let out = "";
  for (let i = 0; i < bytes.length; i += 4096) {
    out += String.fromCharCode(...bytes.subarray(i, Math.min(i + 4096, bytes.length)));
  }
  return out;
}

/** A member name: UTF-8 when the bytes are valid UTF-8, else Latin-1. */
export function decodeMemberName(bytes: Uint8Array): string {
  let ascii = true;
  for (let i = 0; i < bytes.length; i++) {
    if (bytes[i] > 0x7f) {
      ascii = false;
      break;
    }
  }
  if (ascii) return decodeLatin1(bytes);
  try {
    return utf8Strict.decode(bytes);
  } catch {
    return decodeLatin1(bytes);
  }
}

/** The blanks that separate tokens: space, tab, CR, LF, FF and VT (no other white space). */
function isSpaceCode(c: number): boolean {
  return c === 0x20 || (c >= 0x09 && c <= 0x0d);
}

const DOUBLE_QUOTE = 0x22;
const SINGLE_QUOTE = 0x27;
const SEMICOLON = 0x3b;

/** `line.slice(from, to)` without one leading and one trailing quote of either kind. */
function unquotedSlice(line: string, from: number, to: number): string {
  if (from < to) {
    const a = line.charCodeAt(from);
    if (a === DOUBLE_QUOTE || a === SINGLE_QUOTE) from++;
  }
  if (from < to) {
    const b = line.charCodeAt(to - 1);
    if (b === DOUBLE_QUOTE || b === SINGLE_QUOTE) to--;
  }
  return line.slice(from, to);
}

/**
 * Tokens of one ODB++ record line: quoted runs (which may hold blanks and ";") or runs of
 * characters other than white space and ";". Commas and "=" stay inside tokens, so an attribute
 * list such as 0=1,2=3 is one token. An unclosed quote is an ordinary character.
 */
export function tokenizeLine(line: string): string[] {
  const tokens: string[] = [];
  const n = line.length;
  let i = 0;
  // Character codes, not one-character strings: every reader runs this on most of its lines.
  while (i < n) {
    const c = line.charCodeAt(i);
    if (isSpaceCode(c) || c === SEMICOLON) {
      i++;
      continue;
    }
    if (c === DOUBLE_QUOTE || c === SINGLE_QUOTE) {
      const close = line.indexOf(c === DOUBLE_QUOTE ? '"' : "'", i + 1);
      if (close >= 0) {
        tokens.push(unquotedSlice(line, i + 1, close));
        i = close + 1;
        continue;
      }
    }
    let j = i + 1;
    while (j < n) {
      const d = line.charCodeAt(j);
      if (isSpaceCode(d) || d === SEMICOLON) break;
      j++;
    }
    tokens.push(unquotedSlice(line, i, j));
    i = j;
  }
  return tokens;
}
