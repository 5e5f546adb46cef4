// Handing a generated file to the web view as a download, and the toast that follows it. The
// host stores the file in the user's Downloads folder and reports how that ended: the page says
// a file was stored only once the host says it is on disk, under the name it chose (shortened
// to fit the file system, or made free), and an export whose file was not stored fails with
// the host's reason.
import { getDownloadsDirectory, openFolder, pathExists } from "./bridge";
import { toast } from "./toast";

/** The name a stored file has: the last part of its path. */
function baseName(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

function clickDownload(url: string, fileName: string): void {
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
}

/**
 * Hands the file over and resolves with the name it was stored under once it is on disk;
 * rejects with the host's reason when it was not stored. A browser without a host reports
 * nothing: the name as given, at once.
 */
export async function downloadBlob(blob: Blob, fileName: string): Promise<string> {
  const ipc = typeof window === "undefined" ? undefined : window.__TOBRISK_IPC__;
  if (ipc?.storeDownload) {
    // The test host stores the file itself, as the desktop host would, then the browser's own
    // download follows under the same name for the end-to-end tests to read.
    const stored = baseName(await ipc.storeDownload(blob, fileName));
    const url = URL.createObjectURL(blob);
    clickDownload(url, stored);
    setTimeout(() => URL.revokeObjectURL(url), 0);
    return stored;
  }
  const url = URL.createObjectURL(blob);
  clickDownload(url, fileName);
  if (!ipc?.awaitDownload) {
    // Released on the next turn: a web view may still be reading the address while the click's
    // download starts.
    setTimeout(() => URL.revokeObjectURL(url), 0);
    return fileName;
  }
  try {
    return baseName(await ipc.awaitDownload(url));
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** How a file leaves the page; its answer, when a text, is the name it was stored under. */
export type SaveDownload = (blob: Blob, fileName: string) => unknown;

/** Saves with `save` and answers the stored name: the one `save` answered, else `fileName`. */
export async function savedName(save: SaveDownload, blob: Blob, fileName: string): Promise<string> {
  const stored = await save(blob, fileName);
  return typeof stored === "string" && stored !== "" ? stored : fileName;
}

/** Where the toast learns the Downloads folder and how it opens it; the host's by default. */
export interface DownloadToastIo {
  downloadsFolder: () => Promise<string | null>;
  openFolder: (path: string) => unknown;
}

/** Where the free file name is looked for; the host's by default. */
export interface DownloadNameIo {
  downloadsFolder: () => Promise<string | null>;
  exists: (path: string) => Promise<boolean>;
}

const MAX_NAME_COUNTER = 10_000;

/**
 * The name the download is stored under: the host never overwrites a file in Downloads but
 * stores "a (1).ext", "a (2).ext"... instead, so the page picks the first free one itself and
 * the log and the toast name the file that is written. The name as it is without a folder.
 */
export async function freeDownloadName(fileName: string, io: Partial<DownloadNameIo> = {}): Promise<string> {
  const folder = await (io.downloadsFolder ?? hostDownloadsFolder)().catch(() => null);
  if (!folder) return fileName;
  const exists = io.exists ?? ((path: string) => pathExists(path).catch(() => false));
  const base = folder.endsWith("/") ? folder : `${folder}/`;
  const dot = fileName.lastIndexOf(".");
  const [stem, ext] = dot > 0 ? [fileName.slice(0, dot), fileName.slice(dot)] : [fileName, ""];
  let candidate = fileName;
  for (let n = 1; n <= MAX_NAME_COUNTER && (await exists(base + candidate)); n++) candidate = `${stem} (${n})${ext}`;
  return candidate;
}

/** Hands the file over under the free name (above) and answers the name it was stored under. */
export async function downloadUnderFreeName(
  blob: Blob,
  fileName: string,
  save: SaveDownload = downloadBlob,
  io: Partial<DownloadNameIo> = {},
): Promise<string> {
  return savedName(save, blob, await freeDownloadName(fileName, io));
}

/** The Downloads folder, or null when the host has none or cannot say (a finished export stays finished). */
async function hostDownloadsFolder(): Promise<string | null> {
  try {
    const folder = await getDownloadsDirectory();
    return typeof folder === "string" && folder !== "" ? folder : null;
  } catch {
    return null;
  }
}

function hostOpenFolder(folder: string): Promise<unknown> {
  return openFolder(folder).catch((e: unknown) => {
    toast.error("Open folder failed", { description: e instanceof Error ? e.message : String(e) });
  });
}

export async function showDownloadToast(title: string, fileName: string, io: Partial<DownloadToastIo> = {}): Promise<void> {
  const folder = await (io.downloadsFolder ?? hostDownloadsFolder)().catch(() => null);
  if (!folder) {
    toast.success(title, { description: `${fileName} download started.` });
    return;
  }
  const open = io.openFolder ?? hostOpenFolder;
  toast.success(title, {
    description: `${fileName} download started. Path: ${folder}`,
    action: { label: "Open folder", onClick: () => void open(folder) },
  });
}
