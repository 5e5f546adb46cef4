// The TAR layer of .tgz archives: a tolerant reader of ustar, GNU and pax members (the writer
// is in write.ts).
import { ArchiveReadError } from "./failure";
import { decodeLatin1, decodeMemberName } from "./text";
import type { ArchiveEntry, ArchiveLimits, ArchiveStageCallback, ArchiveWarningCallback } from "./types";
import { controlNameWarning, hasControlCharacter, normalizeEntryPath, tooManyEntriesError, UNREAD_MEMBER } from "./types";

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

function isZeroBlock(block: Uint8Array): boolean {
  for (let i = 0; i < BLOCK; i++) if (block[i] !== 0) return false;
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
  /** Told when the scan stops at a header it cannot read, and of members skipped for their names. */
  onWarning?: ArchiveWarningCallback;
}

/** A tar stream that ends inside a member: what was read of it would pass for a whole file. */
function cutShort(path: string, stated: number, held: number): ArchiveReadError {
  return new ArchiveReadError(
    "MEMBER_CUT_SHORT",
    `Not a readable tar archive: the member ${path} is cut short.`,
    `its header states ${stated.toLocaleString()} bytes; the archive ends after ${held.toLocaleString()}`,
  );
}

/** A TAR stream read front to back. */
interface TarSource {
  /** Bytes read or passed over so far. */
  readonly position: number;
  /** The next `count` bytes, fewer at the end of the stream. */
  take(count: number): Uint8Array;
  /** Passes over the next `count` bytes. */
  skip(count: number): void;
}

/** A whole TAR stream in memory: members are views of it. */
class WholeTar implements TarSource {
  position = 0;
  constructor(private readonly bytes: Uint8Array) {}
  take(count: number): Uint8Array {
    const from = this.position;
    this.position = Math.min(this.position + count, this.bytes.length);
    // A view, not a copy: the inflated stream is already the member's own memory, and a fresh
    // copy of each megabyte costs its page faults again.
    return this.bytes.subarray(from, this.position);
  }
  skip(count: number): void {
    this.position = Math.min(this.position + count, this.bytes.length);
  }
}

/** Largest first buffer of a member read from pieces; a larger one grows as its data arrives. */
const FIRST_MEMBER_BUFFER = 4 * 1024 * 1024;

/**
 * A TAR stream arriving in pieces that are written over (`inflateStream`): what is taken is
 * copied out, what is passed over is never kept.
 */
export class PiecewiseTar implements TarSource {
  position = 0;
  private piece: Uint8Array = new Uint8Array(0);
  private at = 0;
  private ended = false;
  /** The stream's length, once it has ended. */
  length = 0;
  constructor(private readonly pieces: Iterator<Uint8Array, number>) {}

  /** What the stream's source threw, if it failed: the stream ends there. */
  failure: unknown = undefined;

  /** Whether bytes are at hand, asking for the next piece when this one is used up. */
  private fill(): boolean {
    while (this.at === this.piece.length) {
      if (this.ended) return false;
      let next: IteratorResult<Uint8Array, number>;
      try {
        next = this.pieces.next();
      } catch (e) {
        this.failure = e;
        this.ended = true;
        throw e;
      }
      if (next.done) {
        this.ended = true;
        this.length = next.value;
        return false;
      }
      this.piece = next.value;
      this.at = 0;
    }
    return true;
  }
  take(count: number): Uint8Array {
    let out = new Uint8Array(Math.min(count, FIRST_MEMBER_BUFFER));
    let got = 0;
    while (got < count && this.fill()) {
      const n = Math.min(count - got, this.piece.length - this.at);
      if (got + n > out.length) {
        const grown = new Uint8Array(Math.min(count, Math.max(out.length * 2, got + n)));
        grown.set(out.subarray(0, got));
        out = grown;
      }
      out.set(this.piece.subarray(this.at, this.at + n), got);
      got += n;
      this.at += n;
    }
    this.position += got;
    return got === out.length ? out : out.subarray(0, got);
  }
  skip(count: number): void {
    let left = count;
    while (left > 0 && this.fill()) {
      const n = Math.min(left, this.piece.length - this.at);
      this.at += n;
      left -= n;
    }
    this.position += count - left;
  }
  /** Reads the rest of the stream, so that whatever is wrong further on is found; its length. */
  drain(): number {
    if (this.failure !== undefined) throw this.failure;
    while (this.fill()) this.at = this.piece.length;
    return this.length;
  }
}

/** A stage of the scan, told once the stream's length is known. */
type ToldStage = [stage: string, message: (length: number) => string, percent: (length: number) => number];

function tellStages(onStage: ArchiveStageCallback | undefined, told: readonly ToldStage[], length: number): void {
  onStage?.("tar-start", `Starting TAR scan (${length.toLocaleString()} bytes).`, 38);
  for (const [stage, message, percent] of told) onStage?.(stage, message(length), percent(length));
}

/** Lists the regular files of a TAR stream in header order. */
export function scanTarEntries(bytes: Uint8Array, options: TarScanOptions): ArchiveEntry[] {
  const told: ToldStage[] = [];
  try {
    return scanTar(new WholeTar(bytes), options, told);
  } finally {
    tellStages(options.onStage, told, bytes.length);
  }
}

/**
 * Lists the regular files of a TAR stream arriving in pieces. The stream's length is known only
 * at its end, so the scan's stages are told then, as `scanTarEntries` tells them; `beforeStages`
 * runs first (the stage of the layer the stream came from).
 */
export function scanTarPieces(source: PiecewiseTar, options: TarScanOptions, beforeStages?: (length: number) => void): ArchiveEntry[] {
  const told: ToldStage[] = [];
  let entries: ArchiveEntry[] = [];
  let failed = false;
  let failure: unknown;
  try {
    entries = scanTar(source, options, told);
  } catch (e) {
    failed = true;
    failure = e;
  }
  // The stream is read to its end first: a fault of the stream itself, anywhere in it, is the
  // one reported, as when the whole stream was in hand before the scan.
  const length = source.drain();
  beforeStages?.(length);
  tellStages(options.onStage, told, length);
  if (failed) throw failure;
  return entries;
}

/** Scans the stream, leaving its stages in `told` for when its length is known. */
function scanTar(source: TarSource, options: TarScanOptions, told: ToldStage[]): ArchiveEntry[] {
  const { limits } = options;
  const now = options.nowSeconds ?? Math.floor(Date.now() / 1000);
  const entries: ArchiveEntry[] = [];
  let headers = 0;
  let nextMark = 0;
  // A GNU long name or a pax header names (and sizes) the member that follows it.
  let pendingPath: string | null = null;
  let pendingSize: number | null = null;
  for (;;) {
    const p = source.position;
    const header = source.take(BLOCK);
    if (header.length < BLOCK) break;
    if (p >= nextMark) {
      told.push([
        "tar-progress",
        () => `Scanning TAR archive at ${p.toLocaleString()} bytes...`,
        (length) => Math.min(55, 38 + Math.round((p / length) * 17)),
      ]);
      nextMark = p + PROGRESS_STEP;
    }
    if (isZeroBlock(header)) break;
    if (++headers > limits.maxEntries) throw tooManyEntriesError(limits);
    const type = String.fromCharCode(header[156]);
    let size = readTarNumber(header, 124, 12);
    if (size === null) {
      // Without the size, the next header cannot be found: the members after this one are lost.
      options.onWarning?.(
        `The archive holds an unreadable member header at byte ${p.toLocaleString()}; the members from there on were ignored.`,
        "trailing-data",
      );
      break;
    }
    const headerName = () => {
      const name = decodeMemberName(cString(header, 0, 100));
      const prefix = decodeMemberName(cString(header, 345, 155));
      return prefix !== "" ? `${prefix}/${name}` : name;
    };
    // Every member's data must be there whole: a member cut short would read as a smaller file.
    const take = (count: number, name: () => string) => {
      const data = source.take(count);
      if (data.length < count) throw cutShort(name(), count, data.length);
      return data;
    };
    const skip = (count: number, name: () => string) => {
      const from = source.position;
      source.skip(count);
      if (source.position - from < count) throw cutShort(name(), count, source.position - from);
    };

    if (type === "L") {
      const data = take(size, headerName);
      pendingPath = decodeMemberName(cString(data, 0, data.length));
    } else if (type === "x") {
      const records = parsePaxRecords(take(size, headerName));
      const path = records.get("path");
      if (path !== undefined) pendingPath = path;
      const paxSize = records.get("size");
      if (paxSize !== undefined && /^\d+$/.test(paxSize)) pendingSize = parseInt(paxSize, 10);
    } else if (type === "K" || type === "g") {
      // A GNU long link name or a pax global header says nothing about the next member's path.
      skip(size, headerName);
    } else {
      if (pendingSize !== null) size = pendingSize;
      const isFile = type === "0" || type === "\0" || type === "7";
      const path = pendingPath ?? headerName();
      const entryPath = normalizeEntryPath(path);
      if (isFile && hasControlCharacter(entryPath)) {
        skip(size, () => path);
        options.onWarning?.(controlNameWarning(entryPath), "member-skipped");
      } else if (isFile) {
        const mode = readTarNumber(header, 100, 8);
        const mtime = readTarNumber(header, 136, 12);
        const wanted = !options.select || options.select(entryPath);
        if (!wanted) skip(size, () => entryPath);
        entries.push({
          path: entryPath,
          data: wanted ? take(size, () => entryPath) : UNREAD_MEMBER,
          mode: mode ? mode : 420,
          mtime: mtime ? mtime : now,
        });
      } else {
        skip(size, () => path);
      }
      pendingPath = null;
      pendingSize = null;
    }
    source.skip(BLOCK * Math.ceil(size / BLOCK) - size);
  }
  const done = `TAR scan finished (${entries.length.toLocaleString()} entries).`;
  told.push(["tar-done", () => done, () => 55]);
  return entries;
}
