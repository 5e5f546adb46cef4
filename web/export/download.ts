// Handing a generated file to the web view as a download, and the toast that follows it. The
// host stores the file in the user's Downloads folder; the page learns nothing of the outcome.
import { getDownloadsDirectory, openFolder, pathExists } from "@/shell/bridge";
import { toast } from "@/shell/toast";

export function downloadBlob(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
  // Released on the next turn: a web view may still be reading the address while the click's
  // download starts.
  setTimeout(() => URL.revokeObjectURL(url), 0);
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

/** Hands the file over under the free name (above) and answers that name. */
export async function downloadUnderFreeName(
  blob: Blob,
  fileName: string,
  save: (blob: Blob, fileName: string) => void = downloadBlob,
  io: Partial<DownloadNameIo> = {},
): Promise<string> {
  const name = await freeDownloadName(fileName, io);
  save(blob, name);
  return name;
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
