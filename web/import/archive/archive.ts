// Reading and writing ODB++ job archives: zip, or TAR inside gzip, chosen by the file name.
import { gunzipWithStages } from "./gzip";
import { buildUstarArchive, scanTarEntries } from "./tar";
import type { ArchiveEntry, ArchiveFile, ArchiveLimits, ArchiveStageCallback, ReadArchiveOptions } from "./types";
import { resolveLimits } from "./types";
import { readZipEntries, writeZipArchive } from "./zip";
import { gzip } from "pako";

type ArchiveKind = "zip" | "tgz";

function archiveKind(name: string): ArchiveKind | null {
  const lower = name.toLowerCase();
  if (lower.endsWith(".zip")) return "zip";
  if (lower.endsWith(".tgz") || lower.endsWith(".tar.gz")) return "tgz";
  return null;
}

export function readTgzEntries(
  bytes: Uint8Array,
  options: { onStage?: ArchiveStageCallback; limits: ArchiveLimits; select?: (path: string) => boolean },
): ArchiveEntry[] {
  const { onStage } = options;
  onStage?.("tgz-start", "Inflating TGZ archive...", 12);
  const tar = gunzipWithStages(bytes, options);
  const entries = scanTarEntries(tar, options);
  onStage?.("tgz-done", `TGZ entries loaded (${entries.length.toLocaleString()}).`, 56);
  return entries;
}

/** The regular files of a `.zip`, `.tgz` or `.tar.gz` file, in the container's order. */
export async function readArchive(file: ArchiveFile, options: ReadArchiveOptions = {}): Promise<ArchiveEntry[]> {
  const { onStage, select } = options;
  const limits = resolveLimits(options.limits);
  onStage?.("read-bytes", "Reading file bytes...", 5);
  const bytes = new Uint8Array(await file.arrayBuffer());
  onStage?.("bytes-loaded", `File bytes loaded (${bytes.length.toLocaleString()} bytes).`, 10);
  const kind = archiveKind(file.name);
  if (kind === null) throw new Error(`Unsupported archive format: ${file.name}`);
  if (kind === "zip") return readZipEntries(bytes, { onStage, limits, select });
  return readTgzEntries(bytes, { onStage, limits, select });
}

/** A new archive of the entries: a stored zip for a ".zip" name, else gzip-compressed TAR. */
export async function writeArchive(entries: readonly ArchiveEntry[], fileName: string): Promise<Uint8Array> {
  if (archiveKind(fileName) === "zip") return writeZipArchive(entries);
  return gzip(buildUstarArchive(entries), { level: 6 });
}
