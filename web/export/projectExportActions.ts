// The export actions on the project: each checks its precondition, runs its writer, hands the
// file to the web view and reports through the log and a toast. `useProjectExportActions` is
// the hook the Home page and the menu bar use.
import { errorText } from "@/shell/errorText";
import type { MaterialRecord } from "@/project/libraryRecords";
import type { PcbProject } from "@/project/types";
import type { LogLevel } from "@/shell/menuLogger";
import { toast } from "@/shell/toast";

import { downloadBlob, freeDownloadName, savedName, showDownloadToast, type SaveDownload } from "@/shell/download";
import { collectActiveComponents, filterComponentsBySide, type ExportSideFilter } from "./ecxml/components";
import { partsWithThermalFlag, THERMAL_FLAG_LABELS, thermalFlagComponents, type ThermalFlag } from "./ecxml/thermalSelection";
import type { ExportFileResult } from "./exportFile";
import type { LayerMapExportResult } from "./layerMap/materialMap";
import { ACTIVATE_COMPONENTS_HINT, missingBoardReason, NO_BOARD_LOADED, showExportRefused, showNoActiveComponentWarning } from "./exportNotices";
import { isFiniteNumber } from "@/project/numbers";

export interface ProjectExportActionsInput {
  project: PcbProject | null;
  importedFileName: string | null;
  loadedOdbFile?: File | null;
  /** Runs an export as the page's long job. */
  runBusy: <T>(task: () => Promise<T>) => Promise<T>;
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
  /** One thickness for every pad; not a finite number: each part's TIM thickness where parts
   *  have "Has TIM" ticked, else 1 mm. */
  padThicknessMm?: number;
  pcbThicknessMm: number;
}

export interface ProjectExportActions {
  handleExportIdf: () => Promise<void>;
  handleExportCleanedEcxml: () => Promise<void>;
  /** Exports the thermal-via ECXML. */
  handleExportEcxml: (options: ThermalViaExportOptions) => Promise<void>;
  handleExportThermalPadEcxml: (options: ThermalPadExportOptions) => Promise<void>;
  handleExportMaterialMap: () => Promise<void>;
}

/** How a finished file leaves the page; seams for tests. */
export interface ExportDelivery {
  /** Answers (or resolves with) the name the file was stored under, or rejects with why it was not. */
  download: SaveDownload;
  showDownloadToast: (title: string, fileName: string) => Promise<void>;
  /** The name the file is stored under; the name as it is by default. */
  freeName?: (fileName: string) => Promise<string>;
}

// The writers load with the first export that runs: an empty Home needs none of them.
const ecxmlWriters = () => import("./ecxml/writers");

const DEFAULT_DELIVERY: ExportDelivery = { download: downloadBlob, showDownloadToast, freeName: (name) => freeDownloadName(name) };

interface ExportFrame {
  toastTitle: string;
  errorLogPrefix: string;
  errorToastTitle: string;
}

export function createProjectExportActions(input: ProjectExportActionsInput, delivery: ExportDelivery = DEFAULT_DELIVERY): ProjectExportActions {
  const { project, importedFileName, addLog, runBusy, setProgress } = input;

  /**
   * Writer, download, success log and toast; a failure anywhere is one error log line and one
   * toast. A file that holds the board alone (`boardAlone`) is followed by a warning instead.
   */
  async function deliver(
    frame: ExportFrame,
    write: () => Promise<ExportFileResult> | ExportFileResult,
    successLog: (r: ExportFileResult) => string,
    steps?: { afterWrite?: () => void; afterDownload?: () => void; boardAlone?: () => boolean; afterToast?: () => void },
  ) {
    try {
      const result = await write();
      steps?.afterWrite?.();
      const freeName = delivery.freeName ? await delivery.freeName(result.filename) : result.filename;
      // Only once the file is on disk: a download that fails is this export's error.
      const filename = await savedName(delivery.download, result.blob, freeName);
      steps?.afterDownload?.();
      addLog(successLog({ ...result, filename }), "success");
      if (steps?.boardAlone?.()) {
        addLog(`No active component was exported: ${filename} holds the board alone.`, "info");
        showNoActiveComponentWarning(filename);
        return;
      }
      await delivery.showDownloadToast(frame.toastTitle, filename);
      steps?.afterToast?.();
    } catch (error) {
      console.error(error);
      addLog(`${frame.errorLogPrefix}${errorText(error)}`, "error");
      toast.error(frame.errorToastTitle, { description: errorText(error) });
    }
  }

  /** The precondition's log line, and its reason in a toast. */
  function refuse(frame: ExportFrame, logLine: string, reason: string) {
    addLog(logLine, "error");
    showExportRefused(frame.errorToastTitle, reason);
  }

  /** Refuses a thermal export that would find no active component on its side (of a ticked part, once any is). */
  function refuseWithoutActive(frame: ExportFrame, p: PcbProject, side: ExportSideFilter, flag: ThermalFlag): boolean {
    const ticked = partsWithThermalFlag(p, flag);
    if (thermalFlagComponents(filterComponentsBySide(collectActiveComponents(p), side), ticked).length > 0) return false;
    const which = ticked.size > 0 ? `of a part with "${THERMAL_FLAG_LABELS[flag]}" ticked ` : "";
    const reason = `No component ${which}is active${side === "both" ? "" : ` on the ${side} side`}.`;
    refuse(frame, `${frame.errorLogPrefix}${reason}`, `${reason} ${ACTIVATE_COMPONENTS_HINT}`);
    return true;
  }

  const noActive = (p: PcbProject) => () => collectActiveComponents(p).length === 0;

  const IDF_FRAME: ExportFrame = { toastTitle: "FloTHERM export complete", errorLogPrefix: "FloTHERM export error: ", errorToastTitle: "FloTHERM export failed" };
  const CLEANED_FRAME: ExportFrame = { toastTitle: "Cleaned ECXML export complete", errorLogPrefix: "Cleaned ECXML export error: ", errorToastTitle: "Cleaned ECXML export failed" };
  const VIA_FRAME: ExportFrame = { toastTitle: "ECXML export complete", errorLogPrefix: "ECXML export error: ", errorToastTitle: "ECXML export failed" };
  const PAD_FRAME: ExportFrame = { toastTitle: "Thermal pad ECXML export complete", errorLogPrefix: "Thermal pad ECXML export error: ", errorToastTitle: "Thermal pad ECXML export failed" };
  const MAP_FRAME: ExportFrame = { toastTitle: "Layer material map export complete", errorLogPrefix: "Layer material map export error: ", errorToastTitle: "Layer material map export failed" };

  return {
    async handleExportIdf() {
      const missing = missingBoardReason(project);
      if (missing !== undefined || project === null) {
        refuse(IDF_FRAME, "No project data available for FloTHERM export.", missing ?? NO_BOARD_LOADED);
        return;
      }
      await runBusy(async () => {
        setProgress(10);
        addLog(`Exporting FloTHERM IDF package: ${importedFileName || "project"}`, "info");
        let count = 0;
        await deliver(
          IDF_FRAME,
          async () => {
            const { exportIdfFromCanonicalProject } = await import("./idf/cleanedIdf");
            // The package always carries the board's drilled holes.
            const result = await exportIdfFromCanonicalProject({ project, sourceFileName: importedFileName });
            count = result.exportedComponentCount;
            return result;
          },
          () => `FloTHERM IDF package exported and downloaded (${count} components).`,
          { afterWrite: () => setProgress(80), afterDownload: () => setProgress(100), boardAlone: () => count === 0 },
        );
      });
    },

    async handleExportCleanedEcxml() {
      const missing = missingBoardReason(project);
      if (missing !== undefined || project === null) {
        refuse(CLEANED_FRAME, "No project data available for cleaned ECXML export.", missing ?? NO_BOARD_LOADED);
        return;
      }
      await deliver(
        CLEANED_FRAME,
        async () => (await ecxmlWriters()).exportCleanedEcxmlFromCanonicalProject({ project, sourceFileName: importedFileName }),
        (r) => `Cleaned ECXML exported and downloaded: ${r.filename}`,
        { boardAlone: noActive(project) },
      );
    },

    async handleExportEcxml(options) {
      if (!project) {
        refuse(VIA_FRAME, "No project data available for ECXML export.", NO_BOARD_LOADED);
        return;
      }
      if (refuseWithoutActive(VIA_FRAME, project, options.sideFilter ?? "both", "via")) return;
      await deliver(
        VIA_FRAME,
        async () =>
          (await ecxmlWriters()).exportEcxmlFromCanonicalProject({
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
        refuse(PAD_FRAME, "No project data available for thermal pad ECXML export.", NO_BOARD_LOADED);
        return;
      }
      if (refuseWithoutActive(PAD_FRAME, project, options.sideFilter ?? "both", "tim")) return;
      await deliver(
        PAD_FRAME,
        async () => {
          // Left to the writer when not given: each ticked part's TIM thickness, else 1 mm.
          const padThicknessMm = isFiniteNumber(options.padThicknessMm) ? options.padThicknessMm : undefined;
          const sideFilter = options.sideFilter ?? "both";
          const pcbThicknessMm = isFiniteNumber(options.pcbThicknessMm) ? options.pcbThicknessMm : Number(project.board.thicknessMm);
          if (sideFilter !== "bottom" && !(Number.isFinite(pcbThicknessMm) && pcbThicknessMm > 0)) {
            throw new Error("Top-side thermal pad export requires a valid PCB thickness.");
          }
          return (await ecxmlWriters()).exportThermalPadEcxmlFromCanonicalProject({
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
        refuse(MAP_FRAME, "No project data available for layer material map export.", NO_BOARD_LOADED);
        return;
      }
      await runBusy(async () => {
        try {
          setProgress(10);
          addLog(`Exporting layer material map: ${importedFileName || project.metadata.sourceFileName || "project"}`, "info");
          const writer = await import("./layerMap/materialMap");
          let written: LayerMapExportResult | undefined;
          await deliver(
            MAP_FRAME,
            async () =>
              (written = await writer.exportMaterialMapFromCanonicalProject({
                project,
                sourceFileName: importedFileName,
                odbFile: input.loadedOdbFile ?? undefined,
                onArchiveMissing: (message) => {
                  addLog(`${message}; the layer material map uses the board approximation.`, "error");
                  toast.warning("Layer material map without ODB++ geometry", { description: `${message}. Every layer uses the board approximation.` });
                },
              })),
            (r) => `Layer material map exported and downloaded: ${r.filename}`,
            {
              afterDownload: () => setProgress(100),
              // Which layers are not measured copper, and why: the thermal model should not take them for it.
              afterToast: () => {
                for (const note of written?.notes ?? []) addLog(note, "info");
                const notice = writer.approximationNotice(written?.approximatedLayers ?? []);
                if (notice === "") return;
                addLog(`Layer material map: approximated layers: ${notice}.`, "info");
                toast.warning("Layer material map: approximated layers", { description: `${notice}.` });
              },
            },
          );
        } finally {
          setProgress(0);
        }
      });
    },
  };
}

/** The export handlers for the current input, built anew on every render. */
export function useProjectExportActions(input: ProjectExportActionsInput): ProjectExportActions {
  return createProjectExportActions(input);
}
