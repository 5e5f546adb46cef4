// Writing ODB++ job archives: a stored zip, or ustar inside gzip, chosen by the file name. Kept
// apart from the readers so the preview worker, which only reads, loads neither pako's deflate
// nor JSZip.
import { gzip } from "pako";
import { archiveKind } from "./archive";
import { BLOCK } from "./tar";
import { encodeText } from "./text";
import type { ArchiveEntry } from "./types";

/** The path as written: no leading "/", no "." or ".." segment, no empty segment. */
export function safeArchivePath(path: string): string {
  return path
    .replace(/\\/g, "/")
    .split("/")
    .filter((segment) => segment !== "" && segment !== "." && segment !== "..")
    .join("/");
}

const MAX_TAR_MEMBER = 8589934592;

function writeOctal(header: Uint8Array, start: number, digits: number, value: number): void {
  const text = Math.floor(value).toString(8).padStart(digits, "0");
  for (let i = 0; i < digits; i++) header[start + i] = text.charCodeAt(i);
  header[start + digits] = 0;
}

function writeBytes(header: Uint8Array, start: number, bytes: Uint8Array): void {
  header.set(bytes, start);
}

/** Splits a long path at a "/" into a ustar prefix (<= 155 bytes) and name (<= 100 bytes). */
function splitUstarPath(bytes: Uint8Array): { prefix: Uint8Array; name: Uint8Array } | null {
  for (let cut = Math.min(bytes.length - 1, 155); cut > 0; cut--) {
    if (bytes[cut] !== 0x2f) continue;
    const name = bytes.subarray(cut + 1);
    if (name.length === 0 || name.length > 100) return null;
    return { prefix: bytes.subarray(0, cut), name };
  }
  return null;
}

interface HeaderFields {
  name: Uint8Array;
  prefix?: Uint8Array;
  mode: number;
  size: number;
  mtime: number;
  type: string;
}

function makeHeader(fields: HeaderFields): Uint8Array {
  const header = new Uint8Array(BLOCK);
  writeBytes(header, 0, fields.name);
  writeOctal(header, 100, 7, fields.mode);
  writeOctal(header, 108, 7, 0);
  writeOctal(header, 116, 7, 0);
  writeOctal(header, 124, 11, fields.size);
  writeOctal(header, 136, 11, fields.mtime);
  header[156] = fields.type.charCodeAt(0);
  writeBytes(header, 257, encodeText("ustar\0"));
  writeBytes(header, 263, encodeText("00"));
  if (fields.prefix) writeBytes(header, 345, fields.prefix);
  header.fill(0x20, 148, 156);
  let sum = 0;
  for (let i = 0; i < BLOCK; i++) sum += header[i];
  writeOctal(header, 148, 6, sum);
  header[155] = 0x20;
  return header;
}

function paxRecord(key: string, value: string): Uint8Array {
  const body = encodeText(` ${key}=${value}\n`);
  let len = body.length + 1;
  while (String(len).length + body.length !== len) len = String(len).length + body.length;
  return encodeText(`${len} ${key}=${value}\n`);
}

function padded(length: number): number {
  return BLOCK * Math.ceil(length / BLOCK);
}

/**
 * A ustar stream of the entries. A path too long for the name field is split into the prefix
 * field, and one that cannot be split is carried by a pax header, so no path is ever cut.
 */
export function buildUstarArchive(entries: readonly ArchiveEntry[], nowSeconds?: number): Uint8Array {
  const now = nowSeconds ?? Math.floor(Date.now() / 1000);
  const blocks: Uint8Array[] = [];
  let total = 0;
  const push = (bytes: Uint8Array, length = bytes.length) => {
    blocks.push(bytes);
    total += padded(length);
  };
  for (const entry of entries) {
    if (entry.data.length >= MAX_TAR_MEMBER) {
      throw new Error(`Archive member is too large for TAR: ${entry.path}`);
    }
    const path = safeArchivePath(entry.path);
    const pathBytes = encodeText(path);
    const mode = entry.mode ?? 420;
    const mtime = entry.mtime ?? now;
    let name = pathBytes;
    let prefix: Uint8Array | undefined;
    if (pathBytes.length > 99) {
      const split = splitUstarPath(pathBytes);
      if (split) {
        name = split.name;
        prefix = split.prefix;
      } else {
        const pax = paxRecord("path", path);
        push(makeHeader({ name: encodeText("PaxHeader/entry"), mode: 420, size: pax.length, mtime, type: "x" }));
        push(pax);
        name = pathBytes.subarray(pathBytes.length - 99);
      }
    }
    push(makeHeader({ name, prefix, mode, size: entry.data.length, mtime, type: "0" }));
    if (entry.data.length > 0) push(entry.data);
  }
  const out = new Uint8Array(total + 2 * BLOCK);
  let offset = 0;
  for (const block of blocks) {
    out.set(block, offset);
    offset += padded(block.length);
  }
  return out;
}

/** A stored (uncompressed) zip through JSZip, with a folder record for every parent folder. */
export async function writeZipArchive(entries: readonly ArchiveEntry[]): Promise<Uint8Array> {
  // Only the exports write zips: JSZip loads with the first one rather than with every page.
  const { default: JSZip } = await import("jszip");
  const zip = new JSZip();
  const date = new Date();
  const folders = new Set<string>();
  for (const entry of entries) {
    const path = safeArchivePath(entry.path);
    if (path === "") continue;
    const segments = path.split("/");
    for (let i = 1; i < segments.length; i++) {
      const folder = segments.slice(0, i).join("/");
      if (folders.has(folder)) continue;
      folders.add(folder);
      zip.file(`${folder}/`, null, { dir: true, date, createFolders: false });
    }
    zip.file(path, entry.data, { binary: true, date, createFolders: false });
  }
  return zip.generateAsync({ type: "uint8array", compression: "STORE" });
}

/** A new archive of the entries: a stored zip for a ".zip" name, else gzip-compressed TAR. */
export async function writeArchive(entries: readonly ArchiveEntry[], fileName: string): Promise<Uint8Array> {
  if (archiveKind(fileName) === "zip") return writeZipArchive(entries);
  return gzip(buildUstarArchive(entries), { level: 6 });
}
