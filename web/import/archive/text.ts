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

const isSpace = (c: string) => c === " " || c === "\t" || c === "\r" || c === "\n" || c === "\f" || c === "\v";

function stripOneQuotePair(token: string): string {
  let t = token;
  if (t.startsWith('"') || t.startsWith("'")) t = t.slice(1);
  if (t.endsWith('"') || t.endsWith("'")) t = t.slice(0, -1);
  return t;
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
  while (i < n) {
    const c = line[i];
    if (isSpace(c) || c === ";") {
      i++;
      continue;
    }
    if (c === '"' || c === "'") {
      const close = line.indexOf(c, i + 1);
      if (close >= 0) {
        tokens.push(stripOneQuotePair(line.slice(i + 1, close)));
        i = close + 1;
        continue;
      }
    }
    let j = i;
    while (j < n && !isSpace(line[j]) && line[j] !== ";") j++;
    tokens.push(stripOneQuotePair(line.slice(i, j)));
    i = j;
  }
  return tokens;
}
