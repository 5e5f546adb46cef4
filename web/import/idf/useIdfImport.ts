"use client";
// The Home page's IDF import: the menu action, and the thickness text that follows the store's
// current board file.
import { useCallback, useEffect, useRef } from "react";

import { getParts } from "@/library/native";
import { getLibraryPartsForKeys } from "@/project/boardLibraryParts";
import { useWorkspaceStore, type ImportStore, type NamedTextFile } from "@/project/store";
import { afterNextPaint } from "@/shell/afterNextPaint";
import { fileSize, pathExists, pickEmnFile, readBinaryFile } from "@/shell/bridge";
import { warmCountFormat } from "@/shell/countFormat";
import { lazyModule, usePreloadAfterPaint } from "@/shell/lazyModule";
import { toast } from "@/shell/toast";

import type { IdfFileIo, IdfImportDeps, ImportLogLevel } from "./importFlow";

// The readers and the project build load after Home's first frame (or at the first import).
const idfFlow = lazyModule(() => import("./importFlow"));
const idfProject = lazyModule(() => import("./project"));

export interface IdfImportInputs {
  /** The store's board file, whose thickness the store's text follows. */
  emnFile: NamedTextFile | null;
  /** Accepted with the board file for the page's convenience; the import reads neither. */
  empFile?: NamedTextFile | null;
  thickness?: string;
  /** While an import or export runs, the thickness read waits, so it never holds the work up. */
  isProcessing?: boolean;
  /** Where the thickness read of the current board file goes. */
  setThickness: (text: string) => void;
  /** The board file whose thickness the store already holds: a remount does not read it again. */
  thicknessReadFor?: NamedTextFile | null;
  /** Where the import's board goes; the page's store unless a test gives another. */
  store?: ImportStore;
  /** Discards the diagnostics dialog's kept data, which an IDF import starts afresh. */
  clearDiagnosticsDialogData: () => void;
  addLog: (message: string, level?: ImportLogLevel) => void;
  /** Accepted for the page's convenience; an import asks for no confirmation. */
  confirmDiscardUnsavedChanges?: () => boolean | Promise<boolean>;
  resetProjectLifecycleState: () => Promise<void>;
}

const fileIo: IdfFileIo = { readBytes: readBinaryFile, pathExists, fileSize };

const notify = {
  error: (title: string, description: string) => void toast.error(title, { description }),
  warning: (title: string, description: string) => void toast.warning(title, { description }),
};

export function useIdfImport(inputs: IdfImportInputs): { handleImportIdfClick: () => Promise<void> } {
  const latest = useRef(inputs);
  latest.current = inputs;
  usePreloadAfterPaint(idfFlow, idfProject);

  const handleImportIdfClick = useCallback(async () => {
    const i = () => latest.current;
    const deps: IdfImportDeps = {
      store: i().store ?? useWorkspaceStore,
      clearDiagnosticsDialogData: () => i().clearDiagnosticsDialogData(),
      resetProjectLifecycleState: () => i().resetProjectLifecycleState(),
      addLog: (m, l) => i().addLog(m, l),
      getParts: () => getParts(null),
      // Only the parts the board's part numbers match: a library may hold a million.
      matchParts: getLibraryPartsForKeys,
      notify,
    };
    // The dialog opens at once; should the flow's code still be loading, it loads meanwhile.
    const picked = pickEmnFile();
    picked.catch(() => undefined);
    setTimeout(warmCountFormat, 0);
    const { pickAndOpenIdfFilePair } = await idfFlow.load();
    await pickAndOpenIdfFilePair(() => picked, fileIo, deps);
  }, []);

  // The store's thickness text follows the current board file, in millimetres. An import stores
  // its files first: reading the file again then would hold up the import, so it waits until the
  // processing has ended and the result has painted (the text plays no part in the import).
  const { emnFile, isProcessing = false } = inputs;
  const readFor = useRef<NamedTextFile | null>(inputs.thicknessReadFor ?? null);
  useEffect(() => {
    if (emnFile === null) {
      readFor.current = null;
      latest.current.setThickness("");
      return;
    }
    if (isProcessing || readFor.current === emnFile) return;
    readFor.current = emnFile;
    let current = true;
    let settled = false;
    const cancel = afterNextPaint(() => {
      Promise.all([emnFile.text(), idfProject.load()])
        .then(([text, { emnThicknessText }]) => {
          settled = true;
          const thickness = emnThicknessText(text);
          if (current && thickness !== undefined) latest.current.setThickness(thickness);
        })
        .catch((e) => {
          settled = true;
          console.error(e);
        });
    });
    return () => {
      current = false;
      cancel();
      // A read dropped before it answered is made again for the same file.
      if (!settled && readFor.current === emnFile) readFor.current = null;
    };
  }, [emnFile, isProcessing]);

  return { handleImportIdfClick };
}
