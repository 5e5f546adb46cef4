// Writing ODB++ job archives: a stored zip, or ustar inside gzip, chosen by the file name. Kept
// apart from the readers so the preview worker, which only reads, does not load pako's deflate.
import { gzip } from "pako";
import { archiveKind } from "./archive";
import { crc32 } from "./crc32";
import { BLOCK } from "./tar";
import { encodeText } from "./text";
import type { ArchiveEntry } from "./types";
import { hasControlCharacter, printableName } from "./types";

/**
 * The path as a reader resolves it: "/" between segments, no empty or "." segment, and ".." taking
 * away the segment before it (nothing above the top), so "a/../b" is written as "b".
 */
export function safeArchivePath(path: string): string {
  const segments: string[] = [];
  for (const segment of path.replace(/\\/g, "/").split("/")) {
    if (segment === "" || segment === ".") continue;
    if (segment === "..") segments.pop();
    else segments.push(segment);
  }
  return segments.join("/");
}

/** A zip record's name length is a 16-bit field. */
const MAX_ZIP_NAME_BYTES = 0xffff;

/**
 * The path a member is written under, or the reason it cannot be: a name with nothing left, or with
 * a control character (tools cut a name at its NUL, so it would extract over another member).
 */
function writtenPath(entry: ArchiveEntry): string {
  const path = safeArchivePath(entry.path);
  if (path === "") throw new Error(`An archive member has no name once "." and ".." are resolved: "${printableName(entry.path)}".`);
  if (hasControlCharacter(path)) throw new Error(`An archive member name holds a NUL or control character: "${printableName(path)}".`);
  return path;
}

/** The written paths of the entries, each once: a second member of one name would replace the first when extracted. */
function uniquePaths(entries: readonly ArchiveEntry[]): string[] {
  const seen = new Set<string>();
  return entries.map((entry) => {
    const path = writtenPath(entry);
    if (seen.has(path)) throw new Error(`Two archive members would be written as "${printableName(path)}".`);
    seen.add(path);
    return path;
  });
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
 * field, and one that cannot be split is carried by a pax header, so no path is ever cut. Names
 * are checked one by one; that no two are alike is `writeArchive`'s to see to (a reader's test
 * may want a stream that repeats one).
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
    const path = writtenPath(entry);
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

const ZIP_LOCAL = 0x04034b50;
const ZIP_CENTRAL = 0x02014b50;
const ZIP_END = 0x06054b50;
/** Past these a zip needs zip64 records, which this writer does not make. */
const MAX_ZIP_MEMBER = 0xffffffff;
const MAX_ZIP_ENTRIES = 0xffff;

/** The MS-DOS time and date fields of a zip record, in local time as zip tools read them. */
function dosDateTime(date: Date): { time: number; date: number } {
  const year = Math.min(Math.max(date.getFullYear(), 1980), 2107);
  return {
    time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
    date: ((year - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
  };
}

interface ZipMember {
  name: Uint8Array;
  data: Uint8Array | null;
  crc: number;
  /** Set when the name is not plain ASCII: bit 11 says it is UTF-8. */
  utf8: boolean;
  offset: number;
}

/**
 * A stored (uncompressed) zip, with a folder record for every parent folder. Written in one pass
 * here: a library's zip writer yields to the event loop between small chunks, which in the
 * desktop web view cost more than the checksums and the copying of a map's 20 MB of tables.
 */
export async function writeZipArchive(entries: readonly ArchiveEntry[], now = new Date()): Promise<Uint8Array> {
  const members: ZipMember[] = [];
  const folders = new Set<string>();
  const add = (path: string, data: Uint8Array | null) => {
    if (data && data.length > MAX_ZIP_MEMBER) throw new Error(`Archive member is too large for a zip: ${path}`);
    const name = encodeText(path);
    if (name.length > MAX_ZIP_NAME_BYTES) {
      throw new Error(
        `An archive member name is too long for a zip: "${printableName(path)}" (${name.length.toLocaleString("en-US")} bytes; a zip name holds at most ${MAX_ZIP_NAME_BYTES.toLocaleString("en-US")}).`,
      );
    }
    members.push({ name, data, crc: data ? crc32(data) : 0, utf8: name.length !== path.length, offset: 0 });
  };
  const paths = uniquePaths(entries);
  for (const [k, entry] of entries.entries()) {
    const path = paths[k];
    const segments = path.split("/");
    for (let i = 1; i < segments.length; i++) {
      const folder = segments.slice(0, i).join("/");
      if (folders.has(folder)) continue;
      folders.add(folder);
      add(`${folder}/`, null);
    }
    add(path, entry.data);
  }
  if (members.length > MAX_ZIP_ENTRIES) throw new Error(`Too many archive members for a zip: ${members.length.toLocaleString("en-US")}`);
  let size = 22;
  for (const m of members) size += 30 + 46 + 2 * m.name.length + (m.data?.length ?? 0);
  if (size > MAX_ZIP_MEMBER) throw new Error("Archive is too large for a zip");
  const out = new Uint8Array(size);
  const view = new DataView(out.buffer);
  const stamp = dosDateTime(now);
  let at = 0;
  /** The fields local and central records share, from "version needed" to the name's length. */
  const common = (m: ZipMember) => {
    view.setUint16(at, 20, true);
    view.setUint16(at + 2, m.utf8 ? 0x0800 : 0, true);
    view.setUint16(at + 4, 0, true); // stored
    view.setUint16(at + 6, stamp.time, true);
    view.setUint16(at + 8, stamp.date, true);
    view.setUint32(at + 10, m.crc, true);
    view.setUint32(at + 14, m.data?.length ?? 0, true);
    view.setUint32(at + 18, m.data?.length ?? 0, true);
    view.setUint16(at + 22, m.name.length, true);
    at += 24;
  };
  for (const m of members) {
    m.offset = at;
    view.setUint32(at, ZIP_LOCAL, true);
    at += 4;
    common(m);
    view.setUint16(at, 0, true); // no extra field
    out.set(m.name, at + 2);
    at += 2 + m.name.length;
    if (m.data) out.set(m.data, at);
    at += m.data?.length ?? 0;
  }
  const central = at;
  for (const m of members) {
    view.setUint32(at, ZIP_CENTRAL, true);
    view.setUint16(at + 4, 20, true); // made by: MS-DOS attributes, zip 2.0
    at += 6;
    common(m);
    // Extra and comment lengths, disk number and internal attributes are 0.
    view.setUint32(at + 8, m.data ? 0 : 0x10, true); // folder attribute
    view.setUint32(at + 12, m.offset, true);
    out.set(m.name, at + 16);
    at += 16 + m.name.length;
  }
  view.setUint32(at, ZIP_END, true);
  view.setUint16(at + 8, members.length, true);
  view.setUint16(at + 10, members.length, true);
  view.setUint32(at + 12, at - central, true);
  view.setUint32(at + 16, central, true);
  return out;
}

/** A new archive of the entries: a stored zip for a ".zip" name, else gzip-compressed TAR. */
export async function writeArchive(entries: readonly ArchiveEntry[], fileName: string): Promise<Uint8Array> {
  if (archiveKind(fileName) === "zip") return writeZipArchive(entries);
  uniquePaths(entries);
  return gzip(buildUstarArchive(entries), { level: 6 });
}
