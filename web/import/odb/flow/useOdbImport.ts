"use client";
// The Home page's ODB++ import: the menu action opens the hidden archive input, the chosen file
// goes to the page's worker, and one import runs at a time.
import { useCallback, useRef, type ChangeEvent, type RefObject } from "react";

import { getParts } from "@/library/native";
import type { OdbRotationMode } from "../domain/diagnostics";
import { runOdbImport, type OdbImportDeps } from "./runOdbImport";
import { requestOdbPreview, type PreviewWorkerLike } from "./requestPreview";

export type OdbImportInputs = Omit<OdbImportDeps, "requestPreview" | "getParts" | "now"> & {
  odbFileInputRef: RefObject<HTMLInputElement | null>;
  odbPreviewWorkerRef: RefObject<(PreviewWorkerLike & { terminate?: () => void }) | null>;
  odbRotationMode: OdbRotationMode;
  confirmDiscardUnsavedChanges: (action: string) => boolean | Promise<boolean>;
  /** Makes a fresh worker after the current one died. */
  createWorker?: () => (PreviewWorkerLike & { terminate?: () => void }) | null;
};

export interface OdbImportHandlers {
  handleImportOdbClick: () => Promise<void>;
  handleOdbFileSelected: (event: ChangeEvent<HTMLInputElement>) => Promise<void>;
  reimportOdbFile: (file: File, rotationMode: OdbRotationMode) => Promise<void>;
}

export function useOdbImport(inputs: OdbImportInputs): OdbImportHandlers {
  const latest = useRef(inputs);
  latest.current = inputs;
  // The worker protocol has no request id: a second request would receive the first one's replies.
  const running = useRef(false);

  const run = useCallback(async (file: File, clear: boolean, mode: OdbRotationMode) => {
    if (running.current) {
      latest.current.addLog("An ODB++ import is already running; wait for it to finish.", "error");
      return;
    }
    running.current = true;
    const i = latest.current;
    try {
      await runOdbImport(file, clear, mode, {
        ...i,
        getParts: () => getParts(null),
        requestPreview: async (f, m) => {
          try {
            return await requestOdbPreview(latest.current.odbPreviewWorkerRef.current, f, m, (msg, level) => latest.current.addLog(msg, level));
          } catch (e) {
            // A worker that crashed cannot serve the next import: replace it.
            if (e instanceof Error && e.message.startsWith("ODB preview worker failed") && latest.current.createWorker) {
              latest.current.odbPreviewWorkerRef.current?.terminate?.();
              latest.current.odbPreviewWorkerRef.current = latest.current.createWorker();
            }
            throw e;
          }
        },
      });
    } finally {
      running.current = false;
    }
  }, []);

  const handleImportOdbClick = useCallback(async () => {
    if (running.current) return;
    if (!(await latest.current.confirmDiscardUnsavedChanges("import ODB++"))) return;
    latest.current.odbFileInputRef.current?.click();
  }, []);

  const handleOdbFileSelected = useCallback(
    async (event: ChangeEvent<HTMLInputElement>) => {
      const input = event.target;
      const file = input.files?.[0];
      if (!file) return;
      try {
        await run(file, true, latest.current.odbRotationMode);
      } finally {
        input.value = "";
      }
    },
    [run],
  );

  const reimportOdbFile = useCallback((file: File, rotationMode: OdbRotationMode) => run(file, false, rotationMode), [run]);

  return { handleImportOdbClick, handleOdbFileSelected, reimportOdbFile };
}
