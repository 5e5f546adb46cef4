// "Export ODB++" on the Home page: finds the archive the board came from, re-packs it and
// hands the result to the web view.
import { errorText } from "@/shell/errorText";
import type { PcbProject } from "@/project/types";
import type { LogLevel } from "@/shell/menuLogger";
import { toast } from "@/shell/toast";
import type { Stackup } from "@/project/stackup";

import { downloadBlob, downloadUnderFreeName, showDownloadToast, type SaveDownload } from "@/shell/download";
import { NO_BOARD_LOADED, showExportRefused } from "../exportNotices";
import { resolveOdbArchiveForExport } from "../layerMap/odbArchive";
import { exportOdbFromArchive, type OdbExportOptions } from "./odbExport";

export interface OdbExportActionInput {
  project: PcbProject | null;
  loadedOdbFile: File | null;
  odbStackup: Stackup | null;
  /** Runs the export as the page's long job. */
  runBusy: <T>(task: () => Promise<T>) => Promise<T>;
  setProgress: (progress: number) => void;
  addLog: (message: string, level: LogLevel) => void;
  /** Seams for tests. */
  lookUpParts?: OdbExportOptions["lookUpParts"];
  download?: SaveDownload;
}

export async function handleExportOdb(input: OdbExportActionInput): Promise<void> {
  const { project, addLog, setProgress } = input;
  if (!project) {
    addLog("No project data available for ODB++ export.", "error");
    showExportRefused("ODB++ export failed", NO_BOARD_LOADED);
    return;
  }
  let archive;
  try {
    archive = await resolveOdbArchiveForExport(project, input.loadedOdbFile);
  } catch (error) {
    addLog(`ODB++ export error: ${errorText(error)}`, "error");
    toast.error("ODB++ export failed", { description: errorText(error) });
    return;
  }
  if (!archive) {
    addLog("Please import an ODB++ archive first, or reopen a project with a saved ODB source path.", "error");
    return;
  }
  await input.runBusy(async () => {
    try {
      setProgress(10);
      addLog(`Exporting ODB++: ${archive.name}`, "info");
      const result = await exportOdbFromArchive(archive, {
        exportMode: "thermal-layers",
        activeRefDes: Object.values(project.instances)
          .filter((i) => i.active !== false)
          .map((i) => i.refDes),
        stackup: project.board.stackup ?? input.odbStackup ?? undefined,
        step: project.metadata.odbStep,
        lookUpParts: input.lookUpParts,
      });
      setProgress(70);
      const filename = await downloadUnderFreeName(result.blob, result.filename, input.download ?? downloadBlob);
      setProgress(100);
      addLog(`ODB++ exported and downloaded (${result.injectedCount} thermal injections).`, "success");
      await showDownloadToast("ODB++ export complete", filename);
    } catch (error) {
      console.error(error);
      addLog(`ODB++ export error: ${errorText(error)}`, "error");
      toast.error("ODB++ export failed", { description: errorText(error) });
    }
  });
}
