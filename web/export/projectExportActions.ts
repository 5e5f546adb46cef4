// The export actions on the project: each checks its precondition, runs its writer, hands the
// file to the web view and reports through the log and a toast. `useProjectExportActions` is
// the hook the Home page and the menu bar use.
import { toast } from "sonner";

import { errorText } from "@/import/idf/importFlow";
import type { MaterialRecord } from "@/library/records";
import type { PcbProject } from "@/project/types";
import type { LogLevel } from "@/shell/menuLogger";

import { downloadBlob, showDownloadToast } from "./download";
import type { ExportSideFilter } from "./ecxml/components";
import { exportCleanedEcxmlFromCanonicalProject, exportEcxmlFromCanonicalProject, exportThermalPadEcxmlFromCanonicalProject } from "./ecxml/writers";
import type { ExportFileResult } from "./exportFile";
import { exportIdfFromCanonicalProject } from "./idf/cleanedIdf";
import { exportMaterialMapFromCanonicalProject } from "./layerMap/materialMap";

export interface ProjectExportActionsInput {
  project: PcbProject | null;
  importedFileName: string | null;
  includeHoles: boolean;
  loadedOdbFile?: File | null;
  setIsProcessing: (busy: boolean) => void;
  setProgress: (progress: number) => void;
  addLog: (message: string, level: LogLevel) => void;
}

export interface ThermalViaExportOptions {
  sideFilter?: ExportSideFilter;
  material: MaterialRecord;
  thicknessMm: number;
}

export interface ThermalPadExportOptions {
  sideFilter?: ExportSideFilter;
  material: MaterialRecord;
  padThicknessMm: number;
  pcbThicknessMm: number;
}

export interface ProjectExportActions {
  handleExportIdf: () => Promise<void>;
  handleExportCleanedEcxml: () => Promise<void>;
  handleExportEcxml: (options: ThermalViaExportOptions) => Promise<void>;
  handleExportThermalPadEcxml: (options: ThermalPadExportOptions) => Promise<void>;
  handleExportMaterialMap: () => Promise<void>;
}

/** How a finished file leaves the page; seams for tests. */
export interface ExportDelivery {
  download: (blob: Blob, fileName: string) => void;
  showDownloadToast: (title: string, fileName: string) => Promise<void>;
}

const DEFAULT_DELIVERY: ExportDelivery = { download: downloadBlob, showDownloadToast };

interface ExportFrame {
  toastTitle: string;
  errorLogPrefix: string;
  errorToastTitle: string;
}

function finite(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

export function createProjectExportActions(input: ProjectExportActionsInput, delivery: ExportDelivery = DEFAULT_DELIVERY): ProjectExportActions {
  const { project, importedFileName, includeHoles, addLog, setIsProcessing, setProgress } = input;

  /** Writer, download, success log and toast; a failure anywhere is one error log line and one toast. */
  async function deliver(frame: ExportFrame, write: () => Promise<ExportFileResult> | ExportFileResult, successLog: (r: ExportFileResult) => string, steps?: { afterWrite?: () => void; afterDownload?: () => void }) {
    try {
      const result = await write();
      steps?.afterWrite?.();
      delivery.download(result.blob, result.filename);
      steps?.afterDownload?.();
      addLog(successLog(result), "success");
      await delivery.showDownloadToast(frame.toastTitle, result.filename);
    } catch (error) {
      console.error(error);
      addLog(`${frame.errorLogPrefix}${errorText(error)}`, "error");
      toast.error(frame.errorToastTitle, { description: errorText(error) });
    }
  }

  const hasBoardAndParts = (p: PcbProject | null): p is PcbProject =>
    p !== null && Object.keys(p.instances).length > 0 && (p.board.outlineLoops?.length ?? 0) > 0;

  return {
    async handleExportIdf() {
      if (!hasBoardAndParts(project)) {
        addLog("No project data available for FloTHERM export.", "error");
        return;
      }
      setIsProcessing(true);
      try {
        setProgress(10);
        addLog(`Exporting FloTHERM IDF package: ${importedFileName || "project"}`, "info");
        let count = 0;
        await deliver(
          { toastTitle: "FloTHERM export complete", errorLogPrefix: "FloTHERM export error: ", errorToastTitle: "FloTHERM export failed" },
          async () => {
            const result = await exportIdfFromCanonicalProject({ project, sourceFileName: importedFileName, includeHoles });
            count = result.exportedComponentCount;
            return result;
          },
          () => `FloTHERM IDF package exported and downloaded (${count} components).`,
          { afterWrite: () => setProgress(80), afterDownload: () => setProgress(100) },
        );
      } finally {
        setIsProcessing(false);
      }
    },

    async handleExportCleanedEcxml() {
      if (!hasBoardAndParts(project)) {
        addLog("No project data available for cleaned ECXML export.", "error");
        return;
      }
      await deliver(
        { toastTitle: "Cleaned ECXML export complete", errorLogPrefix: "Cleaned ECXML export error: ", errorToastTitle: "Cleaned ECXML export failed" },
        () => exportCleanedEcxmlFromCanonicalProject({ project, sourceFileName: importedFileName }),
        (r) => `Cleaned ECXML exported and downloaded: ${r.filename}`,
      );
    },

    async handleExportEcxml(options) {
      if (!project) {
        addLog("No project data available for ECXML export.", "error");
        return;
      }
      await deliver(
        { toastTitle: "ECXML export complete", errorLogPrefix: "ECXML export error: ", errorToastTitle: "ECXML export failed" },
        () =>
          exportEcxmlFromCanonicalProject({
            project,
            sourceFileName: importedFileName,
            anchorMode: "lower-left",
            sideFilter: options.sideFilter ?? "both",
            material: options.material,
            thicknessOverrideMm: options.thicknessMm,
          }),
        (r) => `ECXML exported and downloaded: ${r.filename}`,
      );
    },

    async handleExportThermalPadEcxml(options) {
      if (!project) {
        addLog("No project data available for thermal pad ECXML export.", "error");
        return;
      }
      await deliver(
        { toastTitle: "Thermal pad ECXML export complete", errorLogPrefix: "Thermal pad ECXML export error: ", errorToastTitle: "Thermal pad ECXML export failed" },
        () => {
          const padThicknessMm = finite(options.padThicknessMm) ? options.padThicknessMm : 1;
          const sideFilter = options.sideFilter ?? "both";
          const pcbThicknessMm = finite(options.pcbThicknessMm) ? options.pcbThicknessMm : Number(project.board.thicknessMm);
          if (sideFilter !== "bottom" && !(Number.isFinite(pcbThicknessMm) && pcbThicknessMm > 0)) {
            throw new Error("Top-side thermal pad export requires a valid PCB thickness.");
          }
          return exportThermalPadEcxmlFromCanonicalProject({
            project,
            sourceFileName: importedFileName,
            sideFilter,
            material: options.material,
            padThicknessMm,
            pcbThicknessOverrideMm: pcbThicknessMm,
          });
        },
        (r) => `Thermal pad ECXML exported and downloaded: ${r.filename}`,
      );
    },

    async handleExportMaterialMap() {
      if (!project) {
        addLog("No project data available for layer material map export.", "error");
        return;
      }
      setIsProcessing(true);
      try {
        setProgress(10);
        addLog(`Exporting layer material map: ${importedFileName || project.metadata.sourceFileName || "project"}`, "info");
        await deliver(
          { toastTitle: "Layer material map export complete", errorLogPrefix: "Layer material map export error: ", errorToastTitle: "Layer material map export failed" },
          () =>
            exportMaterialMapFromCanonicalProject({
              project,
              sourceFileName: importedFileName,
              odbFile: input.loadedOdbFile ?? undefined,
              onArchiveMissing: (message) => {
                addLog(`${message}; the layer material map uses the board approximation.`, "error");
                toast.warning("Layer material map without ODB++ geometry", { description: `${message}. Every layer uses the board approximation.` });
              },
            }),
          (r) => `Layer material map exported and downloaded: ${r.filename}`,
          { afterDownload: () => setProgress(100) },
        );
      } finally {
        setProgress(0);
        setIsProcessing(false);
      }
    },
  };
}

/** The export handlers for the current input, built anew on every render. */
export function useProjectExportActions(input: ProjectExportActionsInput): ProjectExportActions {
  return createProjectExportActions(input);
}
