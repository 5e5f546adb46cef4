// Handing a generated file to the web view as a download, and the toast that follows it. The
// host stores the file in the user's Downloads folder; the page learns nothing of the outcome.
import { toast } from "sonner";

import { getDownloadsDirectory, openFolder } from "@/shell/bridge";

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

/** The Downloads folder, or null when the host has none or cannot say (a finished export stays finished). */
async function downloadsFolder(): Promise<string | null> {
  try {
    const folder = await getDownloadsDirectory();
    return typeof folder === "string" && folder !== "" ? folder : null;
  } catch {
    return null;
  }
}

export async function showDownloadToast(title: string, fileName: string): Promise<void> {
  const folder = await downloadsFolder();
  if (folder === null) {
    toast.success(title, { description: `${fileName} download started.` });
    return;
  }
  toast.success(title, {
    description: `${fileName} download started. Path: ${folder}`,
    action: { label: "Open folder", onClick: () => void openFolder(folder).catch(() => {}) },
  });
}
