// Import diagnostics as JSON files in the Downloads folder: the dialog's "Export JSON" and the
// menu bar's own Diagnostics action on pages without the dialog.
import type { NamedTextFile } from "@/project/store";
import { downloadBlob, freeDownloadName, savedName, showDownloadToast, type DownloadToastIo, type SaveDownload } from "@/shell/download";
import { errorText } from "@/shell/errorText";
import { toast } from "@/shell/toast";

import { buildIdfDiagnosticsPayloadFromFiles, idfDiagnosticsFileName, type DiagnosticsDialogData } from "./dialogData";

export type DiagnosticsLog = (message: string, level?: "info" | "success" | "error") => void;

/** The download and, for the toast, the Downloads folder; the web view's and the host's by default. */
export interface JsonDownloadIo extends Partial<DownloadToastIo> {
  /** Answers (or resolves with) the name the file was stored under, or rejects with why it was not. */
  save: SaveDownload;
  /** The name the file is stored under; the name as it is by default. */
  freeName?: (fileName: string) => Promise<string>;
}

const browserIo: JsonDownloadIo = { save: (blob, fileName) => downloadBlob(blob, fileName), freeName: (name) => freeDownloadName(name) };

const storedName = (io: JsonDownloadIo, fileName: string) => (io.freeName ? io.freeName(fileName) : Promise.resolve(fileName));

export function jsonBlob(document: unknown): Blob {
  return new Blob([JSON.stringify(document, null, 2)], { type: "application/json" });
}

/** Downloads a document as two-space-indented JSON and offers its folder. */
export async function downloadJsonFile(document: unknown, fileName: string, title = "JSON export complete", io: JsonDownloadIo = browserIo): Promise<string> {
  const name = await savedName(io.save, jsonBlob(document), await storedName(io, fileName));
  await showDownloadToast(title, name, io);
  return name;
}

export async function exportDiagnosticsJson(data: DiagnosticsDialogData | null, addLog: DiagnosticsLog, io: JsonDownloadIo = browserIo): Promise<void> {
  if (!data) return;
  try {
    const name = await downloadJsonFile(data.payload, data.filename, "JSON export complete", io);
    addLog(`Diagnostics report exported: ${name}`, "success");
  } catch (e) {
    console.error(e);
    addLog(`Diagnostics export error: ${errorText(e)}`, "error");
    toast.error("Diagnostics export failed", { description: errorText(e) });
  }
}

/** The menu bar's Diagnostics away from Home: the IDF report of the store's board files. */
export async function defaultExportDiagnostics(
  files: { emnFile: NamedTextFile | null; empFile: NamedTextFile | null },
  addLog: DiagnosticsLog,
  io: JsonDownloadIo = browserIo,
): Promise<void> {
  if (!files.emnFile) {
    addLog("No diagnostics available yet. Please import an IDF/ODB file first.", "error");
    toast.error("Diagnostics unavailable", { description: "Please import an IDF file first." });
    return;
  }
  try {
    const { payload } = await buildIdfDiagnosticsPayloadFromFiles(files.emnFile, files.empFile);
    const fileName = await storedName(io, idfDiagnosticsFileName(files.emnFile.name));
    io.save(jsonBlob(payload), fileName);
    addLog(`Diagnostics report exported: ${fileName}`, "success");
    toast.success("Diagnostics exported", { description: fileName });
  } catch (e) {
    console.error(e);
    addLog(`Diagnostics export error: ${errorText(e)}`, "error");
    toast.error("Diagnostics export failed", { description: errorText(e) });
  }
}
