// The container a file name says, in a module of its own: the page's import menu asks it
// before any archive code has loaded.
export type ArchiveKind = "zip" | "tgz";

/** The container a file name says: ".zip", else ".tgz" or ".tar.gz", in any letter case. */
export function archiveKind(name: string): ArchiveKind | null {
  const lower = name.toLowerCase();
  if (lower.endsWith(".zip")) return "zip";
  if (lower.endsWith(".tgz") || lower.endsWith(".tar.gz")) return "tgz";
  return null;
}
