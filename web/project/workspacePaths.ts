// Path rules of the Workspace page and the project lifecycle.

/**
 * Whether two project paths name the same project file. The native side stores them in their
 * final absolute form, so equal texts are the one test: on Linux two names that differ in letter
 * case are two files. (A Windows build would compare ASCII letters without case here.)
 */
export function sameProjectPath(a: string | null | undefined, b: string | null | undefined): boolean {
  return a !== null && a !== undefined && b !== null && b !== undefined && a === b;
}

/** The text after the last "/" or "\", or the whole text. */
export function fileNameOf(path: string): string {
  const i = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return i >= 0 ? path.slice(i + 1) : path;
}

export function ensureBrevixExtension(name: string): string {
  if (!name) return name;
  return name.toLowerCase().endsWith(".brevix") ? name : `${name}.brevix`;
}

/** The path of a file named `fileName` in the folder of `path`, with the path's own separator. */
export function siblingProjectPath(path: string, fileName: string): string {
  const backslash = path.includes("\\");
  const slashed = path.replace(/\\/g, "/");
  const cut = slashed.lastIndexOf("/");
  const folder = cut >= 0 ? slashed.slice(0, cut) : "";
  const joined = folder ? `${folder}/${fileName}` : fileName;
  return backslash ? joined.replace(/\//g, "\\") : joined;
}

/** Shows extended-length Windows paths in their ordinary form. */
export function displayProjectPath(path: string): string {
  if (path.startsWith("\\\\?\\UNC\\")) return `\\\\${path.slice(8)}`;
  if (path.startsWith("\\\\?\\")) return path.slice(4);
  return path;
}

/** The name Duplicate proposes: "Board.brevix" gives "Board_copy.brevix". */
export function duplicateSuggestion(path: string): string {
  return `${fileNameOf(path).replace(/\.brevix$/i, "")}_copy.brevix`;
}

/** Splits the editor's tags text at commas, trimming pieces and dropping empty ones. */
export function splitTags(text: string): string[] {
  return text
    .split(",")
    .map((t) => t.trim())
    .filter((t) => t.length > 0);
}
