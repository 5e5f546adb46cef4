// The menu bar's built-in actions on the project held in the workspace store, which run while a
// page passes no handler of its own: Export IDF, Export ECXML, Export STEP Solid, the Excel export
// and Diagnostics. Each is imported here from the folder of its own feature as that feature
// lands; an action that is not installed yet leaves its item needing the page's handler. The
// root hands them to the menu bar (`FrameParts`).
import { useWorkspaceStore } from "@/project/store";
import { lazyModule } from "@/shell/lazyModule";
import type { AddLog } from "@/shell/menuLogger";
import type { BuiltInActions } from "@/shell/menuModel";

import { usePowerListExport, useProjectExportActions } from "./lazyExportActions";
import { defaultExportStepSolid } from "./step/stepExport";

// The diagnostics export reads the IDF files: its code loads when it first runs.
const diagnosticsExport = lazyModule(() => import("@/import/diagnostics/downloadJson"));

// Each reads the store when it runs: the menu bar holds no project, so an edit does not render it.
export function useBuiltInMenuActions(addLog: AddLog): BuiltInActions {
  const { runBusy, setProgress } = useWorkspaceStore.getState();
  const exportActiveComponentsExcel = usePowerListExport();
  const exports = useProjectExportActions({ runBusy, setProgress, addLog });
  return {
    exportIdf: exports.handleExportIdf,
    exportCleanedEcxml: exports.handleExportCleanedEcxml,
    exportStepSolid: () => defaultExportStepSolid(addLog),
    exportExcel: () => {
      const { pcbProject, importedFileName } = useWorkspaceStore.getState();
      exportActiveComponentsExcel(pcbProject, importedFileName ?? undefined, addLog);
    },
    exportDiagnostics: async () => (await diagnosticsExport.load()).defaultExportDiagnostics(useWorkspaceStore.getState(), addLog),
  };
}
