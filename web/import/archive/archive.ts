// Reading ODB++ job archives: zip, or TAR inside gzip, chosen by the file name.
import { GZIP_START_STAGE, gunzipStream, gunzipWithStages, gzipDoneStage } from "./gzip";
import { PiecewiseTar, scanTarEntries, scanTarPieces } from "./tar";
import type { ArchiveEntry, ArchiveFile, ArchiveLimits, ArchiveStageCallback, ReadArchiveOptions } from "./types";
import { resolveLimits, tooLargeError } from "./types";
import { readZipEntries } from "./zip";
import { isLzwCompressed, uncompressLzw } from "./lzw";

type ArchiveKind = "zip" | "tgz";

export function archiveKind(name: string): ArchiveKind | null {
  const lower = name.toLowerCase();
  if (lower.endsWith(".zip")) return "zip";
  if (lower.endsWith(".tgz") || lower.endsWith(".tar.gz")) return "tgz";
  return null;
}

/** A tgz whose gzip layer does not inflate: damaged, cut short, or not gzip at all. */
export class GzipFormatError extends Error {}

export function readTgzEntries(
  bytes: Uint8Array,
  options: {
    onStage?: ArchiveStageCallback;
    limits: ArchiveLimits;
    select?: (path: string) => boolean;
    onWarning?: (message: string) => void;
  },
): ArchiveEntry[] {
  const { onStage } = options;
  onStage?.("tgz-start", "Inflating TGZ archive...", 12);
  const tooLarge = tooLargeError(options.limits);
  const gzipFailure = (e: unknown) => {
    if (e === tooLarge) return e;
    const detail = e instanceof Error ? e.message : String(e);
    return new GzipFormatError(`Not a readable tgz archive: it is damaged, cut short or not gzip data (${detail}).`);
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

/** The regular files of a `.zip`, `.tgz` or `.tar.gz` file, in the container's order. */
export async function readArchive(file: ArchiveFile, options: ReadArchiveOptions = {}): Promise<ArchiveEntry[]> {
  const { onStage } = options;
  const limits = resolveLimits(options.limits);
  // A compressed member is selected, and expanded, under the path it has without ".Z".
  const select = options.select && ((path: string) => options.select!(plainMemberPath(path)));
  const uncompress = options.uncompress ?? options.select;
  onStage?.("read-bytes", "Reading file bytes...", 5);
  const bytes = new Uint8Array(await file.arrayBuffer());
  onStage?.("bytes-loaded", `File bytes loaded (${bytes.length.toLocaleString()} bytes).`, 10);
  const kind = archiveKind(file.name);
  if (kind === null) throw new Error(`Unsupported archive format: ${file.name}`);
  const onWarning = options.onWarning;
  const entries =
    kind === "zip" ? await readZipEntries(bytes, { onStage, limits, select }) : readTgzEntries(bytes, { onStage, limits, select, onWarning });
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
