"use client";
// Everything the Home page needs for ODB++ boards in one hook: the worker of each import, the
// hidden archive input, the import handlers and the diagnostics dialog. What an import leaves
// (the archive, its stack-up, explicit thickness and diagnostics) is the store's.
import { useEffect, useRef, type ReactNode } from "react";

import type { OdbDiagnosticsSummary } from "@/import/diagnostics/types";
import { useDiagnosticsDialog } from "@/import/diagnostics/useDiagnosticsDialog";
import { useWorkspaceStore } from "@/project/store";
import { lazyDialog } from "@/shell/lazyDialog";
import { createOdbPreviewWorker } from "../browser/createPreviewWorker";
import type { OdbDiagnosticsMetadata, OdbRotationMode } from "../domain/diagnostics";
import type { OdbLog, PreviewWorkerLike } from "./requestPreview";
import { useOdbImport } from "./useOdbImport";

const DiagnosticsDialog = lazyDialog(() => import("@/import/diagnostics/DiagnosticsDialog").then((m) => m.DiagnosticsDialog));

export interface OdbHomeInputs {
  addLog: OdbLog;
  confirmDiscardUnsavedChanges: (action: string) => boolean | Promise<boolean>;
  resetProjectLifecycleState: () => Promise<void>;
  odbRotationMode?: OdbRotationMode;
}

type PageWorker = PreviewWorkerLike & { terminate?: () => void };

export function useOdbHome(inputs: OdbHomeInputs) {
  const loadedOdbFile = useWorkspaceStore((s) => s.loadedOdbFile);
  // The store keeps the diagnostics as the import made them.
  const lastOdbDiagnostics = useWorkspaceStore((s) => s.lastOdbDiagnostics) as OdbDiagnosticsSummary | null;
  const lastOdbDiagnosticsMetadata = useWorkspaceStore((s) => s.lastOdbDiagnosticsMetadata) as OdbDiagnosticsMetadata | null;
  const odbFileInputRef = useRef<HTMLInputElement | null>(null);
  const odbPreviewWorkerRef = useRef<PageWorker | null>(null);
  const emnFile = useWorkspaceStore((s) => s.emnFile);
  const empFile = useWorkspaceStore((s) => s.empFile);
  const importedFileName = useWorkspaceStore((s) => s.importedFileName);
  const latest = useRef(inputs);
  latest.current = inputs;

  // The worker is made when an import is asked for and ended after it (useOdbImport).
  useEffect(() => {
    return () => {
      odbPreviewWorkerRef.current?.terminate?.();
      odbPreviewWorkerRef.current = null;
    };
  }, []);

  const dialog = useDiagnosticsDialog({
    emnFile,
    empFile,
    importedFileName,
    loadedOdbFile,
    lastOdbDiagnostics,
    lastOdbDiagnosticsMetadata,
    addLog: inputs.addLog,
  });
  const { clearDiagnosticsDialogData } = dialog;

  const odbImport = useOdbImport({
    odbFileInputRef,
    odbPreviewWorkerRef,
    createWorker: createOdbPreviewWorker,
    odbRotationMode: inputs.odbRotationMode ?? "auto",
    clearDiagnosticsDialogData,
    addLog: (m, l) => latest.current.addLog(m, l),
    confirmDiscardUnsavedChanges: (a) => latest.current.confirmDiscardUnsavedChanges(a),
    resetProjectLifecycleState: () => latest.current.resetProjectLifecycleState(),
  });

  const elements: ReactNode = (
    <>
      <input
        ref={odbFileInputRef}
        type="file"
        accept=".zip,.tgz,.tar.gz"
        aria-label="ODB++ archive"
        className="hidden"
        onChange={(e) => void odbImport.handleOdbFileSelected(e)}
      />
      <DiagnosticsDialog open={dialog.open} onOpenChange={dialog.setOpen} data={dialog.data} onExport={() => void dialog.exportJson()} />
    </>
  );

  return {
    clearDiagnosticsDialogData,
    handleImportOdbClick: odbImport.handleImportOdbClick,
    reimportOdbFile: odbImport.reimportOdbFile,
    handleDiagnostics: dialog.handleDiagnostics,
    elements,
  };
}
