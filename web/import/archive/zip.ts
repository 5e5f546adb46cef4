// The zip container: reading its file table with caps on member count and inflated size (the
// writer is in write.ts).
import { crc32 } from "./crc32";
import { inflateBounded, RAW_DEFLATE_WINDOW_BITS } from "./gzip";
import { ArchiveReadError } from "./failure";
import { decodeMemberName } from "./text";
import type { ArchiveEntry, ArchiveLimits, ArchiveStageCallback, ArchiveWarningCallback } from "./types";
import { controlNameWarning, hasControlCharacter, normalizeEntryPath, tooLargeError, tooManyEntriesError, UNREAD_MEMBER } from "./types";

// The zip file table, read from the central directory (zip64 records included). Every file
// record is one entry, in table order, duplicates too: a map keyed by name would merge two
// members of one path and reorder names that look like numbers.

const EOCD = 0x06054b50;
const ZIP64_LOCATOR = 0x07064b50;
const ZIP64_EOCD = 0x06064b50;
const CENTRAL = 0x02014b50;
const LOCAL = 0x04034b50;
const ZIP64_EXTRA = 0x0001;
const UNICODE_PATH_EXTRA = 0x7075;
const STORED = 0;
const DEFLATED = 8;

/** A zip the reader cannot take apart: damaged, cut short, or not a zip at all. */
const damaged = (detail: string) => new ArchiveReadError("DAMAGED", "Not a readable zip archive: it is damaged or cut short.", detail);

interface ZipRecord {
  name: string;
  isDir: boolean;
  flags: number;
  method: number;
  crc: number;
  compressedSize: number;
  size: number;
  localOffset: number;
}

class Reader {
  constructor(private readonly bytes: Uint8Array, private readonly view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength)) {}
  has(at: number, n: number): boolean {
    return at >= 0 && at + n <= this.bytes.length;
  }
  u16(at: number): number {
    if (!this.has(at, 2)) throw damaged(`data ends at byte ${this.bytes.length.toLocaleString()}`);
    return this.view.getUint16(at, true);
  }
  u32(at: number): number {
    if (!this.has(at, 4)) throw damaged(`data ends at byte ${this.bytes.length.toLocaleString()}`);
    return this.view.getUint32(at, true);
  }
  u64(at: number): number {
    return this.u32(at) + this.u32(at + 4) * 0x1_0000_0000;
  }
  slice(at: number, n: number): Uint8Array {
    if (!this.has(at, n)) throw damaged(`data ends at byte ${this.bytes.length.toLocaleString()}`);
    return this.bytes.subarray(at, at + n);
  }
}

function findEndOfCentralDirectory(r: Reader, length: number): number {
  // The record is 22 bytes plus a comment of up to 65,535 bytes, at the very end. A comment may
  // itself hold the record's signature (an archive stored inside another's comment, or a crafted
  // one): the record is the one whose comment length reaches exactly to the end of the file.
  // Without one, the signature nearest the end stands (a file with bytes appended after it).
  let nearest = -1;
  for (let at = length - 22; at >= Math.max(0, length - 22 - 0xffff); at--) {
    if (r.u32(at) !== EOCD) continue;
    if (at + 22 + r.u16(at + 20) === length) return at;
    if (nearest < 0) nearest = at;
  }
  if (nearest >= 0) return nearest;
  throw new ArchiveReadError("DAMAGED", "Not a readable zip archive: it is not a zip file, or it is cut short.", "no zip file table");
}

const CENTRAL_RECORD = 46;

/**
 * The file table's records, read by the table's stated size and offset up to its end. The end
 * record's member count is 16 bits and wraps past 65,535 members (a writer that makes no zip64
 * record states 3 for 65,539), while the size cannot wrap below 4 GiB: the size is the table's
 * extent, and a count that disagrees is told.
 */
function readTable(bytes: Uint8Array, limits: ArchiveLimits, onWarning?: ArchiveWarningCallback): ZipRecord[] {
  const r = new Reader(bytes);
  const eocd = findEndOfCentralDirectory(r, bytes.length);
  let count = r.u16(eocd + 10);
  let tableSize = r.u32(eocd + 12);
  let tableOffset = r.u32(eocd + 16);
  if (r.has(eocd - 20, 20) && r.u32(eocd - 20) === ZIP64_LOCATOR) {
    const at = r.u64(eocd - 12);
    if (r.u32(at) !== ZIP64_EOCD) throw damaged("zip64 end record missing");
    count = r.u64(at + 32);
    tableSize = r.u64(at + 40);
    tableOffset = r.u64(at + 48);
  }
  if (!r.has(tableOffset, tableSize)) throw damaged("file table outside the file");
  const records: ZipRecord[] = [];
  const tableEnd = tableOffset + tableSize;
  let p = tableOffset;
  for (let i = 0; p < tableEnd; i++) {
    if (p + CENTRAL_RECORD > tableEnd || r.u32(p) !== CENTRAL) throw damaged(`file table record ${i + 1} unreadable`);
    // Each record is at least 46 bytes, so the table's size bounds this; the cap bounds it sooner.
    if (i >= limits.maxEntries) throw tooManyEntriesError(limits);
    const flags = r.u16(p + 8);
    const method = r.u16(p + 10);
    const crc = r.u32(p + 16);
    let compressedSize = r.u32(p + 20);
    let size = r.u32(p + 24);
    const nameLength = r.u16(p + 28);
    const extraLength = r.u16(p + 30);
    const commentLength = r.u16(p + 32);
    const externalAttributes = r.u32(p + 38);
    let localOffset = r.u32(p + 42);
    const nameBytes = r.slice(p + 46, nameLength);
    let name = flags & 0x800 ? new TextDecoder().decode(nameBytes) : decodeMemberName(nameBytes);
    // Extra fields: zip64 sizes (present only for the fields that overflowed), Info-ZIP's UTF-8 path.
    let e = p + 46 + nameLength;
    const extraEnd = e + extraLength;
    while (e + 4 <= extraEnd) {
      const id = r.u16(e);
      const n = r.u16(e + 2);
      let q = e + 4;
      if (id === ZIP64_EXTRA) {
        if (size === 0xffffffff && q + 8 <= e + 4 + n) (size = r.u64(q)), (q += 8);
        if (compressedSize === 0xffffffff && q + 8 <= e + 4 + n) (compressedSize = r.u64(q)), (q += 8);
        if (localOffset === 0xffffffff && q + 8 <= e + 4 + n) localOffset = r.u64(q);
      } else if (id === UNICODE_PATH_EXTRA && n > 5) {
        name = new TextDecoder().decode(r.slice(q + 5, n - 5));
      }
      e += 4 + n;
    }
    const isDir = name.endsWith("/") || name.endsWith("\\") || (externalAttributes & 0x10) !== 0;
    records.push({ name, isDir, flags, method, crc, compressedSize, size, localOffset });
    p = extraEnd + commentLength;
    if (p > tableEnd) throw damaged(`file table record ${i + 1} runs past the table's end`);
  }
  if (records.length !== count) {
    onWarning?.(
      `The zip file table holds ${records.length.toLocaleString()} members where its end record states ${count.toLocaleString()}; all ${records.length.toLocaleString()} were read.`,
      "count-mismatch",
    );
  }
  return records;
}

/** The stored or deflated bytes of one member, checked against its CRC-32. */
function memberData(bytes: Uint8Array, record: ZipRecord, path: string, budget: { left: number }, limits: ArchiveLimits): Uint8Array {
  const r = new Reader(bytes);
  if (r.u32(record.localOffset) !== LOCAL) throw damaged(`member ${path} has no local header`);
  const start = record.localOffset + 30 + r.u16(record.localOffset + 26) + r.u16(record.localOffset + 28);
  if (record.flags & 1) throw new ArchiveReadError("MEMBER_UNSUPPORTED", `Member ${path} is encrypted; encrypted zip archives cannot be read.`);
  const compressed = r.slice(start, record.compressedSize);
  let data: Uint8Array;
  // The file table states each member's size: one past the budget is refused before anything is
  // inflated, and the inflate stops one byte past the stated size (a member larger than it says
  // is damaged anyway), so a member that lies about its size costs no more than it states.
  if (record.size > budget.left) throw tooLargeError(limits);
  if (record.method === STORED) {
    if (compressed.length > budget.left) throw tooLargeError(limits);
    data = compressed.slice();
  } else if (record.method === DEFLATED) {
    const tooLarge = tooLargeError(limits);
    const overSize = new ArchiveReadError("DAMAGED", `Member ${path} is damaged: it inflates to more than the ${record.size.toLocaleString()} bytes its file table states.`);
    const cap = Math.min(budget.left, record.size);
    try {
      data = inflateBounded(compressed, {
        windowBits: RAW_DEFLATE_WINDOW_BITS,
        cap,
        tooLarge: () => (cap < budget.left ? overSize : tooLarge),
        declaredSize: record.size,
      });
    } catch (e) {
      if (e === tooLarge || e === overSize) throw e;
      throw damaged(`member ${path}: ${e instanceof Error ? e.message : String(e)}`);
    }
  } else {
    throw new ArchiveReadError("MEMBER_UNSUPPORTED", `Member ${path} uses zip compression method ${record.method}, which cannot be read.`);
  }
  if (data.length !== record.size || crc32(data) !== record.crc) {
    throw new ArchiveReadError("DAMAGED", `Member ${path} is damaged: its content does not match its CRC-32 checksum.`);
  }
  budget.left -= data.length;
  return data;
}

export async function readZipEntries(
  bytes: Uint8Array,
  options: { onStage?: ArchiveStageCallback; limits: ArchiveLimits; select?: (path: string) => boolean; onWarning?: ArchiveWarningCallback },
): Promise<ArchiveEntry[]> {
  const { onStage, limits, select, onWarning } = options;
  onStage?.("zip-start", "Inflating ZIP entries...", 15);
  const records = readTable(bytes, limits, onWarning);
  const budget = { left: limits.maxInflatedBytes };
  const entries: ArchiveEntry[] = [];
  for (const record of records) {
    if (record.isDir) continue;
    const path = normalizeEntryPath(record.name);
    if (hasControlCharacter(path)) {
      onWarning?.(controlNameWarning(path), "member-skipped");
      continue;
    }
    if (select && !select(path)) {
      entries.push({ path, data: UNREAD_MEMBER });
      continue;
    }
    entries.push({ path, data: memberData(bytes, record, path, budget, limits) });
  }
  onStage?.("zip-done", `ZIP entries loaded (${entries.length.toLocaleString()}).`, 55);
  return entries;
}
