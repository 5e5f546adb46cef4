// The 2D view as a PNG on white: saved through the native dialog (remembering its folder), handed
// to the web view as a download outside the desktop host or when the dialog path fails, or copied
// to the clipboard.
import { downloadBlob } from "@/shell/download";
import { isDesktopHost, pickPngSavePath, writeBinaryFile } from "@/shell/bridge";

export const PREVIEW_FILE_NAME = "pcb-preview.png";
export const LAST_SAVE_DIR_KEY = "tobrisk.preview.lastSaveDir";

/** A copy of the canvas over opaque white, the canvas's own pixel size. */
export function composeCanvasImage(source: HTMLCanvasElement | null): HTMLCanvasElement | null {
  if (!source) return null;
  const canvas = document.createElement("canvas");
  canvas.width = source.width;
  canvas.height = source.height;
  const ctx = canvas.getContext("2d");
  if (!ctx) return null;
  ctx.fillStyle = "#ffffff";
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.drawImage(source, 0, 0);
  return canvas;
}

function encodePng(canvas: HTMLCanvasElement): Promise<Blob | null> {
  return new Promise((resolve) => {
    try {
      canvas.toBlob((blob) => resolve(blob), "image/png");
    } catch {
      resolve(null);
    }
  });
}

/** The folder of a saved path: trailing separators dropped, cut before the last one; none at the start. */
export function folderOfPath(path: string): string | null {
  const trimmed = path.replace(/[\\/]+$/, "");
  const cut = Math.max(trimmed.lastIndexOf("/"), trimmed.lastIndexOf("\\"));
  return cut > 0 ? trimmed.slice(0, cut) : null;
}

function readRememberedFolder(): string | null {
  try {
    return window.localStorage.getItem(LAST_SAVE_DIR_KEY);
  } catch {
    return null;
  }
}

/** The view as a PNG. Without an image nothing happens; an image that does not encode closes the menu. */
async function viewPng(source: HTMLCanvasElement | null, close: () => void): Promise<Blob | null> {
  const image = composeCanvasImage(source);
  if (!image) return null;
  const blob = await encodePng(image);
  if (!blob) close();
  return blob;
}

/** Saves the image; `close` closes the context menu (left open when there is no image). */
export async function saveCanvasImage(source: HTMLCanvasElement | null, close: () => void): Promise<void> {
  const blob = await viewPng(source, close);
  if (!blob) return;
  if (isDesktopHost()) {
    try {
      const path = await pickPngSavePath(PREVIEW_FILE_NAME, readRememberedFolder());
      if (path === null) {
        close();
        return;
      }
      const bytes = new Uint8Array(await blob.arrayBuffer());
      await writeBinaryFile(path, Array.from(bytes));
      const folder = folderOfPath(path);
      if (folder !== null) window.localStorage.setItem(LAST_SAVE_DIR_KEY, folder);
      close();
      return;
    } catch (error) {
      console.error("Failed to save image via dialog:", error);
    }
  }
  downloadBlob(blob, PREVIEW_FILE_NAME).catch((error: unknown) => console.error("Failed to download image:", error));
  close();
}

export async function copyCanvasImage(source: HTMLCanvasElement | null, close: () => void): Promise<void> {
  const blob = await viewPng(source, close);
  if (!blob) return;
  try {
    await navigator.clipboard.write([new ClipboardItem({ "image/png": blob })]);
  } catch (error) {
    console.error("Failed to copy image:", error);
  }
  close();
}
