// Reading ODB++ job archives: zip, TAR inside gzip, or plain TAR, known by their first bytes.
import { GZIP_START_STAGE, gunzipStream, gunzipWithStages, gzipDoneStage } from "./gzip";
import { BLOCK, PiecewiseTar, readTarNumber, scanTarEntries, scanTarPieces } from "./tar";
import { ArchiveReadError } from "./failure";
import type { ArchiveEntry, ArchiveFile, ArchiveLimits, ArchiveStageCallback, ArchiveWarningCallback, ReadArchiveOptions } from "./types";
import { resolveLimits, tooLargeError } from "./types";
import { readZipEntries } from "./zip";
import { isLzwCompressed, uncompressLzw } from "./lzw";

type ArchiveKind = "zip" | "tgz";

/** The container a file name promises; the writers follow it, the readers only when the bytes say nothing. */
export function archiveKind(name: string): ArchiveKind | null {
  const lower = name.toLowerCase();
  if (lower.endsWith(".zip")) return "zip";
  if (lower.endsWith(".tgz") || lower.endsWith(".tar.gz")) return "tgz";
  return null;
}

const startsWith = (bytes: Uint8Array, at: number, ...expected: number[]) => expected.every((b, i) => bytes[at + i] === b);

/**
 * An old (pre-POSIX) tar header has no magic; its checksum is what tells it from other data: the
 * field must hold octal digits ending in NUL or a blank, equal to the sum of the header's bytes
 * with the field taken as blanks (some old writers summed signed bytes), with a name, a known type
 * and a readable size. For random bytes to pass, six or so bytes must happen to spell the octal
 * sum of the others, so other data is not taken for one.
 */
function isOldTarHeader(bytes: Uint8Array): boolean {
  if (bytes.length < BLOCK || bytes[0] === 0) return false;
  const field = bytes.subarray(148, 156);
  let digits = 0;
  while (digits < 8 && field[digits] === 0x20) digits++;
  const first = digits;
  while (digits < 8 && field[digits] >= 0x30 && field[digits] <= 0x37) digits++;
  if (digits === first || digits === 8 || (field[digits] !== 0 && field[digits] !== 0x20)) return false;
  const stated = readTarNumber(bytes, 148, 8);
  let unsigned = 0;
  let signed = 0;
  for (let i = 0; i < BLOCK; i++) {
    const b = i >= 148 && i < 156 ? 0x20 : bytes[i];
    unsigned += b;
    signed += b > 127 ? b - 256 : b;
  }
  const type = bytes[156];
  const knownType = type === 0 || (type >= 0x30 && type <= 0x37);
  return (stated === unsigned || stated === signed) && knownType && readTarNumber(bytes, 124, 12) !== null;
}

type ArchiveContent = "zip" | "gzip" | "tar";

/**
 * The container the bytes are, whatever the file's name says: some tools write plain TAR under a
 * `.tgz` name, or a zip. `null` when the bytes are none of them.
 */
export function sniffArchive(bytes: Uint8Array): ArchiveContent | null {
  if (startsWith(bytes, 0, 0x1f, 0x8b)) return "gzip";
  // A local header starts every zip with a member; an empty zip is its end record alone.
  if (startsWith(bytes, 0, 0x50, 0x4b, 0x03, 0x04) || startsWith(bytes, 0, 0x50, 0x4b, 0x05, 0x06)) return "zip";
  // "ustar" then NUL (POSIX) or a blank (GNU).
  if (startsWith(bytes, 257, 0x75, 0x73, 0x74, 0x61, 0x72)) return "tar";
  if (isOldTarHeader(bytes)) return "tar";
  return null;
}

export function readTgzEntries(
  bytes: Uint8Array,
  options: {
    onStage?: ArchiveStageCallback;
    limits: ArchiveLimits;
    select?: (path: string) => boolean;
    onWarning?: ArchiveWarningCallback;
  },
): ArchiveEntry[] {
  const { onStage } = options;
  onStage?.("tgz-start", "Inflating TGZ archive...", 12);
  const tooLarge = tooLargeError(options.limits);
  const gzipFailure = (e: unknown) => {
    if (e === tooLarge) return e;
    const detail = e instanceof Error ? e.message : String(e);
    // A tgz whose gzip layer does not inflate: damaged, cut short, or not gzip at all.
    return new ArchiveReadError("DAMAGED", "Not a readable tgz archive: it is damaged, cut short or not gzip data.", detail);
  };
  let entries: ArchiveEntry[];
  if (options.select) {
    // Only the selected members are kept, so the stream is read in pieces written over each
    // other, and the members passed over take no memory at all.
    onStage?.(...GZIP_START_STAGE);
    const source = new PiecewiseTar(gunzipStream(bytes, { ...options, tooLarge }));
    try {
      entries = scanTarPieces(source, options, (length) => onStage?.(...gzipDoneStage(length)));
    } catch (e) {
      throw e === source.failure ? gzipFailure(e) : e;
    }
  } else {
    let tar: Uint8Array;
    try {
      tar = gunzipWithStages(bytes, { ...options, tooLarge });
    } catch (e) {
      throw gzipFailure(e);
    }
    entries = scanTarEntries(tar, options);
  }
  onStage?.("tgz-done", `TGZ entries loaded (${entries.length.toLocaleString()}).`, 56);
  return entries;
}

/** The regular files of a TAR stream that is not compressed. */
export function readPlainTarEntries(
  bytes: Uint8Array,
  options: { onStage?: ArchiveStageCallback; limits: ArchiveLimits; select?: (path: string) => boolean; onWarning?: ArchiveWarningCallback },
): ArchiveEntry[] {
  // Members are views of the file's own bytes: a selection costs no extra memory here.
  const entries = scanTarEntries(bytes, options);
  options.onStage?.("tgz-done", `TAR entries loaded (${entries.length.toLocaleString()}).`, 56);
  return entries;
}

/**
 * The regular files of a zip, a gzip-compressed TAR or a plain TAR file, in the container's order.
 * An archive at fault (of no kind read, damaged, cut short, past a limit) rejects with an
 * `ArchiveReadError` whose `code` says which.
 */
export async function readArchive(file: ArchiveFile, options: ReadArchiveOptions = {}): Promise<ArchiveEntry[]> {
  const { onStage } = options;
  const limits = resolveLimits(options.limits);
  // A compressed member is selected, and expanded, under the path it has without ".Z".
  const select = options.select && ((path: string) => options.select!(plainMemberPath(path)));
  const uncompress = options.uncompress ?? options.select;
  onStage?.("read-bytes", "Reading file bytes...", 5);
  const bytes = new Uint8Array(await file.arrayBuffer());
  onStage?.("bytes-loaded", `File bytes loaded (${bytes.length.toLocaleString()} bytes).`, 10);
  // The bytes decide; the name only picks the reader (and so the message) for bytes that are none.
  const byName = archiveKind(file.name);
  const kind = sniffArchive(bytes) ?? (byName === "zip" ? "zip" : byName === "tgz" ? "gzip" : null);
  if (kind === null) throw new ArchiveReadError("UNSUPPORTED_FORMAT", `Unsupported archive format: ${file.name}`);
  const onWarning = options.onWarning;
  const entries =
    kind === "zip"
      ? await readZipEntries(bytes, { onStage, limits, select, onWarning })
      : kind === "gzip"
        ? readTgzEntries(bytes, { onStage, limits, select, onWarning })
        : readPlainTarEntries(bytes, { onStage, limits, select, onWarning });
  return uncompress ? expandCompressedMembers(entries, uncompress, limits) : entries;
}

const COMPRESSED_SUFFIX = /\.Z$/;

/** A member's path without the ".Z" that marks a file packed by the `compress` tool. */
export function plainMemberPath(path: string): string {
  return path.replace(COMPRESSED_SUFFIX, "");
}

/**
 * The entries with each wanted ".Z" member expanded under its plain path. A member whose plain
 * file is also in the archive, or whose stream is damaged, stays as it was read.
 */
export function expandCompressedMembers(
  entries: ArchiveEntry[],
  wanted: (plainPath: string) => boolean,
  limits: ArchiveLimits = resolveLimits(undefined),
): ArchiveEntry[] {
  if (!entries.some((e) => COMPRESSED_SUFFIX.test(e.path))) return entries;
  const paths = new Set(entries.map((e) => e.path));
  let budget = limits.maxInflatedBytes - entries.reduce((n, e) => n + e.data.length, 0);
  return entries.map((entry) => {
    if (!COMPRESSED_SUFFIX.test(entry.path) || !isLzwCompressed(entry.data)) return entry;
    const path = plainMemberPath(entry.path);
    if (paths.has(path) || !wanted(path)) return entry;
    const tooLarge = tooLargeError(limits);
    let data: Uint8Array;
    try {
      data = uncompressLzw(entry.data, Math.max(0, budget + entry.data.length), tooLarge);
    } catch (e) {
      if (e === tooLarge) throw e;
      return entry;
    }
    budget -= data.length - entry.data.length;
    return { ...entry, path, data };
  });
}
