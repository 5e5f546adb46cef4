"use client";
// The Home page's diagnostics dialog: its open flag, the kept data, the menu action's order of
// sources, the automatic opening after each ODB++ import, and the JSON export.
import { useCallback, useEffect, useRef, useState } from "react";

import type { NamedTextFile } from "@/project/store";
import { errorText } from "@/shell/errorText";
import { lazyModule, usePreloadAfterPaint } from "@/shell/lazyModule";
import { toast } from "@/shell/toast";
import type { OdbDiagnosticsMetadata } from "../odb/domain/diagnostics";
import type { DiagnosticsDialogData } from "./dialogData";
import type { DiagnosticsLog } from "./downloadJson";
import type { OdbDiagnosticsSummary } from "./types";

// The dialog's data readers (they parse IDF files) and the JSON export load after Home's first
// frame, or at the first use.
const dialogDataModule = lazyModule(() => import("./dialogData"));
const jsonExport = lazyModule(() => import("./downloadJson"));

export interface DiagnosticsDialogInputs {
  emnFile: NamedTextFile | null;
  empFile: NamedTextFile | null;
  importedFileName: string | null;
  loadedOdbFile: File | null;
  lastOdbDiagnostics: OdbDiagnosticsSummary | null;
  lastOdbDiagnosticsMetadata: OdbDiagnosticsMetadata | null;
  addLog: DiagnosticsLog;
}

export function useDiagnosticsDialog(inputs: DiagnosticsDialogInputs) {
  const [open, setOpen] = useState(false);
  const [data, setData] = useState<DiagnosticsDialogData | null>(null);
  const kept = useRef<DiagnosticsDialogData | null>(null);
  const latest = useRef(inputs);
  latest.current = inputs;
  // The diagnostics outlive the page in the store: a return to the page does not open them again.
  const lastAutoRun = useRef<number | null>(inputs.lastOdbDiagnosticsMetadata?.diagnosticsRunAt ?? null);
  usePreloadAfterPaint(dialogDataModule, jsonExport);

  const show = useCallback((next: DiagnosticsDialogData) => {
    kept.current = next;
    setData(next);
    setOpen(true);
  }, []);

  // Once its code has loaded (as it has after the first frame), the dialog opens in the same task.
  const showOdbDiagnostics = useCallback(
    async (summary: OdbDiagnosticsSummary | null, name: string, metadata: OdbDiagnosticsMetadata | null) => {
      const { buildOdbDialogData } = dialogDataModule.now() ?? (await dialogDataModule.load());
      show(buildOdbDialogData(summary, name, metadata));
    },
    [show],
  );

  const handleDiagnostics = useCallback(async () => {
    const i = latest.current;
    if (kept.current) {
      setData(kept.current);
      setOpen(true);
      return;
    }
    if (i.lastOdbDiagnostics) {
      try {
        await showOdbDiagnostics(i.lastOdbDiagnostics, i.loadedOdbFile?.name ?? i.importedFileName ?? "odb_import.zip", i.lastOdbDiagnosticsMetadata);
      } catch (e) {
        i.addLog(`ODB diagnostics preview error: ${errorText(e)}`, "error");
        toast.error("ODB diagnostics preview failed", { description: errorText(e) });
      }
      return;
    }
    if (i.emnFile) {
      try {
        const { buildIdfDialogData } = await dialogDataModule.load();
        show(await buildIdfDialogData(i.emnFile, i.empFile));
      } catch (e) {
        i.addLog(`Diagnostics preview error: ${errorText(e)}`, "error");
        toast.error("Diagnostics preview failed", { description: errorText(e) });
      }
      return;
    }
    const { buildEmptyDialogData } = dialogDataModule.now() ?? (await dialogDataModule.load());
    show(buildEmptyDialogData());
  }, [show, showOdbDiagnostics]);

  /** Discards the kept data: every import starts afresh. */
  const clearDiagnosticsDialogData = useCallback(() => {
    kept.current = null;
    setData(null);
  }, []);

  // Each ODB++ import opens the dialog once, when its diagnostics arrive.
  const { loadedOdbFile, lastOdbDiagnostics, lastOdbDiagnosticsMetadata } = inputs;
  useEffect(() => {
    const runAt = lastOdbDiagnosticsMetadata?.diagnosticsRunAt;
    if (!loadedOdbFile || !lastOdbDiagnostics || runAt === undefined || runAt === lastAutoRun.current) return;
    lastAutoRun.current = runAt;
    void showOdbDiagnostics(lastOdbDiagnostics, loadedOdbFile.name, lastOdbDiagnosticsMetadata);
  }, [loadedOdbFile, lastOdbDiagnostics, lastOdbDiagnosticsMetadata, showOdbDiagnostics]);

  const exportJson = useCallback(async () => (await jsonExport.load()).exportDiagnosticsJson(kept.current, latest.current.addLog), []);

  return { open, setOpen, data, handleDiagnostics, clearDiagnosticsDialogData, exportJson };
}
