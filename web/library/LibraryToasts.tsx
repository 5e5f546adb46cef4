"use client";
// Toasts of the library pages, and the two actions offered on a written workbook.
import { FileSpreadsheet, FolderOpen } from "lucide-react";

import { openFolder, openPath } from "@/shell/bridge";
import { toast } from "@/shell/toast";

import { isLocalAbsolutePath, parentFolderOf } from "./pageModel";

/** Opens a stored model file: local absolute paths only, and never through a link. */
export function openModelPath(path: string | null | undefined) {
  if (!isLocalAbsolutePath(path)) return;
  openPath(path).catch(reportOpenFailure);
}

function reportOpenFailure(error: unknown) {
  toast.error("Open failed", { description: String(error) });
}

/** A success toast for a written file with "Open File" and "Open Folder". */
export function showWrittenFileToast(title: string, path: string) {
  const folder = parentFolderOf(path);
  toast.success(title, {
    description: (
      <div className="mt-1 flex flex-col gap-2">
        <span className="break-all text-xs opacity-80">{path}</span>
        <div className="flex gap-2">
          <button
            type="button"
            className="inline-flex items-center gap-1 rounded border border-current/30 px-2 py-0.5 text-xs hover:bg-black/10"
            onClick={() => openPath(path).catch(reportOpenFailure)}
          >
            <FileSpreadsheet size={12} /> Open File
          </button>
          <button
            type="button"
            disabled={folder === null}
            className="inline-flex items-center gap-1 rounded border border-current/30 px-2 py-0.5 text-xs hover:bg-black/10 disabled:opacity-40"
            onClick={() => folder !== null && openFolder(folder).catch(reportOpenFailure)}
          >
            <FolderOpen size={12} /> Open Folder
          </button>
        </div>
      </div>
    ),
  });
}
