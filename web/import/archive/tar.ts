// The TAR layer of .tgz archives: a tolerant reader of ustar, GNU and pax members (the writer
// is in write.ts).
import { decodeLatin1, decodeMemberName } from "./text";
import type { ArchiveEntry, ArchiveLimits, ArchiveStageCallback } from "./types";
import { normalizeEntryPath, tooManyEntriesError, UNREAD_MEMBER } from "./types";

export const BLOCK = 512;
const PROGRESS_STEP = 8 * 1024 * 1024;

function cString(bytes: Uint8Array, start: number, width: number): Uint8Array {
  let end = start;
  const limit = Math.min(start + width, bytes.length);
  while (end < limit && bytes[end] !== 0) end++;
  return bytes.subarray(start, end);
}

/**
 * A numeric header field: octal digits, with the leading blanks or zeros some writers pad with,
 * ending at NUL or a blank; GNU writes sizes past 8 GiB as base-256 with the high bit set.
 * `null` when the field holds no number at all; an empty field reads as 0.
 */
export function readTarNumber(header: Uint8Array, start: number, width: number): number | null {
  const first = header[start];
  if (first & 0x80) {
    let value = first & 0x3f;
    for (let i = 1; i < width; i++) value = value * 256 + header[start + i];
    return value;
  }
  let i = start;
  const end = start + width;
  while (i < end && header[i] === 0x20) i++;
  let text = "";
  while (i < end && header[i] !== 0 && header[i] !== 0x20) text += String.fromCharCode(header[i++]);
  text = text.trim();
  if (text === "") return 0;
  const digits = /^[0-7]+/.exec(text);
  return digits ? parseInt(digits[0], 8) : null;
}

function isZeroBlock(bytes: Uint8Array, p: number): boolean {
  for (let i = p; i < p + BLOCK; i++) if (bytes[i] !== 0) return false;
  return true;
}

/** Records "<len> key=value\n" of a pax extended header. */
function parsePaxRecords(data: Uint8Array): Map<string, string> {
  const out = new Map<string, string>();
  let p = 0;
  while (p < data.length) {
    let q = p;
    while (q < data.length && data[q] !== 0x20) q++;
    const len = parseInt(decodeLatin1(data.subarray(p, q)), 10);
    if (!Number.isFinite(len) || len <= 0 || p + len > data.length) break;
    const record = data.subarray(q + 1, p + len - 1); // drops the trailing newline
    const eq = record.indexOf(0x3d);
    if (eq > 0) out.set(decodeLatin1(record.subarray(0, eq)), decodeMemberName(record.subarray(eq + 1)));
    p += len;
  }
  return out;
}

export interface TarScanOptions {
  onStage?: ArchiveStageCallback;
  limits: ArchiveLimits;
  nowSeconds?: number;
  select?: (path: string) => boolean;
}

/** Lists the regular files of a TAR stream in header order. */
export function scanTarEntries(bytes: Uint8Array, options: TarScanOptions): ArchiveEntry[] {
  const { onStage, limits } = options;
  const now = options.nowSeconds ?? Math.floor(Date.now() / 1000);
  const total = bytes.length;
  onStage?.("tar-start", `Starting TAR scan (${total.toLocaleString()} bytes).`, 38);
  const entries: ArchiveEntry[] = [];
  let headers = 0;
  let nextMark = 0;
  // A GNU long name or a pax header names (and sizes) the member that follows it.
  let pendingPath: string | null = null;
  let pendingSize: number | null = null;
  let p = 0;
  while (p + BLOCK <= total) {
    if (p >= nextMark) {
      const percent = Math.min(55, 38 + Math.round((p / total) * 17));
      onStage?.("tar-progress", `Scanning TAR archive at ${p.toLocaleString()} bytes...`, percent);
      nextMark = p + PROGRESS_STEP;
    }
    if (isZeroBlock(bytes, p)) break;
    if (++headers > limits.maxEntries) throw tooManyEntriesError(limits);
    const header = bytes.subarray(p, p + BLOCK);
    const type = String.fromCharCode(header[156]);
    let size = readTarNumber(header, 124, 12);
    if (size === null) break;
    p += BLOCK;
    const dataEnd = Math.min(p + size, total);

    if (type === "L") {
      pendingPath = decodeMemberName(cString(bytes, p, dataEnd - p));
    } else if (type === "x") {
      const records = parsePaxRecords(bytes.subarray(p, dataEnd));
      const path = records.get("path");
      if (path !== undefined) pendingPath = path;
      const paxSize = records.get("size");
      if (paxSize !== undefined && /^\d+$/.test(paxSize)) pendingSize = parseInt(paxSize, 10);
    } else if (type === "K" || type === "g") {
      // A GNU long link name or a pax global header says nothing about the next member's path.
    } else {
      if (pendingSize !== null) size = pendingSize;
      const isFile = type === "0" || type === "\0" || type === "7";
      if (isFile) {
        let path = pendingPath;
        if (path === null) {
          const name = decodeMemberName(cString(header, 0, 100));
          const prefix = decodeMemberName(cString(header, 345, 155));
          path = prefix !== "" ? `${prefix}/${name}` : name;
        }
        const end = Math.min(p + size, total);
        const mode = readTarNumber(header, 100, 8);
        const mtime = readTarNumber(header, 136, 12);
        const entryPath = normalizeEntryPath(path);
        entries.push({
          path: entryPath,
          // A view, not a copy: the inflated stream is already the member's own memory, and a
          // fresh copy of each megabyte costs its page faults again.
          data: options.select && !options.select(entryPath) ? UNREAD_MEMBER : bytes.subarray(p, end),
          mode: mode ? mode : 420,
          mtime: mtime ? mtime : now,
        });
      }
      pendingPath = null;
      pendingSize = null;
    }
    p += BLOCK * Math.ceil(size / BLOCK);
  }
  onStage?.("tar-done", `TAR scan finished (${entries.length.toLocaleString()} entries).`, 55);
  return entries;
}
