// The members of a job the preview reads. Everything else (copper, mask and silk layers, fonts,
// symbols, netlists) is listed without its bytes: on a large board those are most of the archive.
import type { ArchiveEntry, ArchiveFile, ReadArchiveOptions } from "@/import/archive";
import { plainMemberPath, readArchive, UNREAD_MEMBER } from "@/import/archive";
import { isDrillLayerName, matrixDrillLayers } from "../readers/drill";

const READ = [
  /(?:^|\/)misc\/(?:info|attrlist|stackup)$/i,
  /(?:^|\/)matrix\/(?:matrix|stackup)$/i,
  /(?:^|\/)steps\/[^/]+\/eda\/data$/i,
  /(?:^|\/)steps\/[^/]+\/components$/i,
  /(?:^|\/)steps\/[^/]+\/layers\/[^/]*comp[^/]*\/components$/i,
  /(?:^|\/)steps\/[^/]+\/(?:eda\/)?(?:profile|outline)(?:\/[^/]+)?$/i,
  /(?:^|\/)steps\/[^/]+\/layers\/(?:profile|outline|rout|route|routing)\/features$/i,
  /(?:^|\/)steps\/[^/]+\/layers\/[^/]+\/attrlist$/i,
  /(?:^|\/)steps\/[^/]+\/layers\/[fb]\.fab\/features$/i,
  /\/MAIN\.EDA$/i,
  /(?:^|\/)steps\/[^/]+\/MAIN\.EDA$/i,
  /\/(?:profile|outline)\//i,
];

const DRILL_FILE = /(?:^|\/)steps\/[^/]+\/layers\/([^/]+)\/(?:tools|features)$/i;

export function isPreviewMember(path: string): boolean {
  if (READ.some((re) => re.test(path))) return true;
  // Tool tables are small; features are read for layers a drill layer may be (the matrix, read
  // later, decides), named by the usual conventions or with "drill" in the name.
  const drill = DRILL_FILE.exec(path);
  if (drill === null) return false;
  return path.toLowerCase().endsWith("/tools") || isDrillLayerName(drill[1]) || drill[1].toLowerCase().includes("drill");
}

/** Features files of drill layers the matrix declares under a name no convention gives away. */
function unreadDeclaredDrillFeatures(entries: readonly ArchiveEntry[]): Set<string> {
  const missing = new Set<string>();
  if (!entries.some((e) => e.data === UNREAD_MEMBER)) return missing;
  const declared = matrixDrillLayers(entries);
  if (declared.size === 0) return missing;
  for (const e of entries) {
    if (e.data !== UNREAD_MEMBER) continue;
    const path = plainMemberPath(e.path);
    const m = DRILL_FILE.exec(path);
    if (m && path.toLowerCase().endsWith("/features") && declared.has(m[1].toLowerCase())) missing.add(path);
  }
  return missing;
}

/**
 * The members the preview reads. The matrix, which names the drill layers, may come after their
 * features in the archive; features of a declared drill layer that the first pass left unread are
 * read in a second pass over the same file, so a job pays for it only when it needs it.
 */
export async function readPreviewMembers(file: ArchiveFile, options: Pick<ReadArchiveOptions, "onStage" | "limits" | "onWarning">): Promise<ArchiveEntry[]> {
  const entries = await readArchive(file, { ...options, select: isPreviewMember });
  const missing = unreadDeclaredDrillFeatures(entries);
  if (missing.size === 0) return entries;
  const again = await readArchive(file, { limits: options.limits, select: (path) => missing.has(path) });
  const read = new Map<string, ArchiveEntry[]>();
  for (const e of again) {
    if (e.data === UNREAD_MEMBER || !missing.has(e.path)) continue;
    const list = read.get(e.path);
    if (list) list.push(e);
    else read.set(e.path, [e]);
  }
  return entries.map((e) => (e.data === UNREAD_MEMBER ? (read.get(plainMemberPath(e.path))?.shift() ?? e) : e));
}
