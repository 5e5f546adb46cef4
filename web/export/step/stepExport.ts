// The web half of the STEP solid export: which components go, where the file goes, and the
// progress, log lines and toasts around the native command, which builds the solids on a worker
// of its own (the progress is a timed estimate, not the command's own). An export still running
// after a moment offers to be cancelled; a cancelled one writes no file.
import { errorText } from "@/shell/errorText";
import { createKeyedRecord } from "@/project/keyed";
import { isTopBoardSide } from "@/project/placement";
import { useWorkspaceStore } from "@/project/store";
import type { ComponentInstance, PcbProject } from "@/project/types";
import { openFolder, pickStepSavePath } from "@/shell/bridge";
import type { AddLog } from "@/shell/menuLogger";
import { toast } from "@/shell/toast";
import type { ViewMode, ViewSideFilter } from "@/project/viewTypes";

import { NO_BOARD_LOADED, showExportRefused } from "../exportNotices";
import { cancelStepExport, exportStepSolidFromProject } from "./native";

/** "all": every instance, inactive ones included; "canvas": what the current view shows. */
export type StepExportMode = "all" | "canvas";

/** The view settings the "canvas" choice follows. */
export interface StepCanvasView {
  showActiveOnly: boolean;
  viewMode: ViewMode;
  sideFilter: ViewSideFilter;
}

export const STEP_PROGRESS_START = 5;
export const STEP_PROGRESS_CEILING = 92;
export const STEP_PROGRESS_TICK_MS = 220;
export const STEP_RESET_DELAY_MS = 180;
/** How long an export runs before it offers to be cancelled: a quick one never shows the offer. */
export const STEP_CANCEL_OFFER_MS = 1500;
/** The native export's failure when it was asked to stop. */
export const STEP_EXPORT_CANCELLED = "STEP export cancelled";

let exportCount = 0;

/** An id no other export of this page or an earlier one has had. */
function newExportId(): string {
  exportCount += 1;
  return `step-${Date.now().toString(36)}-${exportCount}-${Math.random().toString(36).slice(2, 8)}`;
}

function shownOnCanvas(instance: ComponentInstance, view: StepCanvasView): boolean {
  if (view.showActiveOnly && instance.active === false) return false;
  if (view.viewMode !== "2d") return true;
  if (instance.visible === false) return false;
  if (view.sideFilter === "top") return isTopBoardSide(instance.side);
  if (view.sideFilter === "bottom") return !isTopBoardSide(instance.side);
  return true;
}

export function filterProjectForStepExport(mode: StepExportMode, project: PcbProject, view: StepCanvasView): PcbProject {
  if (mode === "all") return project;
  const instances = createKeyedRecord<ComponentInstance>();
  for (const key of Object.keys(project.instances)) {
    const instance = project.instances[key];
    if (shownOnCanvas(instance, view)) instances[key] = instance;
  }
  return { ...project, instances };
}

/** How many instances each choice exports. */
export function countForStepExport(project: PcbProject, view: StepCanvasView): { all: number; canvas: number } {
  const keys = Object.keys(project.instances);
  let canvas = 0;
  for (const key of keys) if (shownOnCanvas(project.instances[key], view)) canvas++;
  return { all: keys.length, canvas };
}

/** The next step of the timed estimate: quick at first, slowing towards its ceiling. */
export function nextStepProgress(progress: number): number {
  const gap = STEP_PROGRESS_CEILING - progress;
  return Math.min(progress + Math.max(1, Math.floor(gap * 0.18)), STEP_PROGRESS_CEILING);
}

function withoutLastExtension(name: string): string {
  return name.replace(/\.[^.]*$/, "");
}

/** The suggested file name: the imported file, else the project's source file, else "project". */
export function stepDefaultFileName(importedFileName: string | null | undefined, project: PcbProject): string {
  const base = importedFileName || project.metadata?.sourceFileName || "project";
  return `${withoutLastExtension(base)}.step`;
}

/** The folder of a chosen path, or null for a bare file name. */
export function stepOutputFolder(path: string): string | null {
  const trimmed = path.replace(/[\\/]+$/, "");
  const cut = Math.max(trimmed.lastIndexOf("/"), trimmed.lastIndexOf("\\"));
  return cut > 0 ? trimmed.slice(0, cut) : null;
}

/**
 * How many components the export wrote as boxes (their outlines could not be modelled), read
 * from its reply with a guard: anything but a whole count, an older host's null included, is 0.
 */
export function boxedPartsOf(reply: unknown): number {
  if (typeof reply !== "object" || reply === null) return 0;
  const count = (reply as { boxedParts?: unknown }).boxedParts;
  return typeof count === "number" && Number.isSafeInteger(count) && count > 0 ? count : 0;
}

/** The notice's and the log's sentence about boxed components; null when there are none. */
export function boxedPartsText(count: number): string | null {
  if (count <= 0) return null;
  return count === 1
    ? "1 part written as a box: its outline could not be modelled."
    : `${count} parts written as boxes: their outlines could not be modelled.`;
}

/** The reference designators the reply names as boxed, read with a guard; [] for anything else. */
export function boxedComponentsOf(reply: unknown): string[] {
  if (typeof reply !== "object" || reply === null) return [];
  const names = (reply as { boxedComponents?: unknown }).boxedComponents;
  return Array.isArray(names) ? names.filter((n): n is string => typeof n === "string") : [];
}

const BOXED_NAMES_LOGGED = 20;

/** The success notice's description: the file, then what stood in as boxes (named in the log). */
function exportedDescription(path: string, reply: unknown, addLog: AddLog): string {
  const boxed = boxedPartsText(boxedPartsOf(reply));
  if (!boxed) return path;
  const names = boxedComponentsOf(reply);
  const more = names.length > BOXED_NAMES_LOGGED ? ` and ${names.length - BOXED_NAMES_LOGGED} more` : "";
  addLog(names.length ? `[STEP] ${boxed} Components: ${names.slice(0, BOXED_NAMES_LOGGED).join(", ")}${more}.` : `[STEP] ${boxed}`, "info");
  return `${path} (${boxed})`;
}

export interface StepExportDeps {
  getProject: () => PcbProject | null;
  getImportedFileName: () => string | null;
  /** Runs the export as the page's long job. */
  runBusy: <T>(task: () => Promise<T>) => Promise<T>;
  setProgress: (progress: number) => void;
  addLog: AddLog;
  pickPath?: (defaultFileName: string) => Promise<string | null>;
  exportProject?: (project: PcbProject, outputPath: string, exportId?: string) => Promise<unknown>;
  cancelExport?: (exportId: string) => Promise<unknown>;
  openFolder?: (path: string) => Promise<unknown>;
  /** Shows the running export's cancel action, or hides it (null) once the export has ended. */
  onCancellable?: (cancel: (() => void) | null) => void;
}

/** The workspace store's project, name, busy flag and progress. */
export function stepExportStoreDeps(addLog: AddLog): StepExportDeps {
  const store = useWorkspaceStore.getState();
  return {
    getProject: () => useWorkspaceStore.getState().pcbProject,
    getImportedFileName: () => useWorkspaceStore.getState().importedFileName,
    runBusy: store.runBusy,
    setProgress: store.setProgress,
    addLog,
  };
}

/** The Home page's export of the chosen components, with a timed progress estimate. */
export async function handleExportStepSolid(mode: StepExportMode, view: StepCanvasView, deps: StepExportDeps): Promise<void> {
  const {
    pickPath = pickStepSavePath,
    exportProject = exportStepSolidFromProject,
    cancelExport = cancelStepExport,
    openFolder: open = openFolder,
  } = deps;
  const project = deps.getProject();
  if (!project) {
    toast.error("Export STEP failed", { description: "No active project data available." });
    return;
  }
  const filtered = filterProjectForStepExport(mode, project, view);
  const count = Object.keys(filtered.instances).length;
  if (count === 0) {
    toast.error("Export STEP failed", { description: "No components matched the selected export mode." });
    return;
  }
  const path = await pickPath(stepDefaultFileName(deps.getImportedFileName(), filtered));
  if (!path) return;

  // The page is busy until the bar has shown its end a moment after the export; the export's
  // own promise does not wait for that.
  let release = () => {};
  void deps.runBusy(() => new Promise<void>((resolve) => (release = resolve)));
  let progress = STEP_PROGRESS_START;
  deps.setProgress(progress);
  let timer: ReturnType<typeof setInterval> | null = setInterval(() => {
    progress = nextStepProgress(progress);
    deps.setProgress(progress);
  }, STEP_PROGRESS_TICK_MS);
  const stopTimer = () => {
    if (timer !== null) clearInterval(timer);
    timer = null;
  };
  const exportId = newExportId();
  let cancelling = false;
  const cancel = () => {
    if (cancelling) return;
    cancelling = true;
    deps.addLog("[STEP] Cancelling the STEP export...", "info");
    // A cancel that cannot be sent leaves the export to end as it would have.
    void cancelExport(exportId).catch(() => {});
  };
  const offer = setTimeout(() => deps.onCancellable?.(cancel), STEP_CANCEL_OFFER_MS);
  try {
    deps.addLog(`[STEP] Generating STEP solid model (${count} components, mode=${mode})...`, "info");
    const reply = await exportProject(filtered, path, exportId);
    stopTimer();
    deps.setProgress(100);
    deps.addLog(`[STEP] STEP solid exported: ${path}`, "success");
    const description = exportedDescription(path, reply, deps.addLog);
    const folder = stepOutputFolder(path);
    toast.success("STEP export complete", {
      description,
      action: folder ? { label: "Open folder", onClick: () => void open(folder).catch(() => {}) } : undefined,
    });
  } catch (e) {
    stopTimer();
    if (errorText(e) === STEP_EXPORT_CANCELLED) {
      deps.addLog("[STEP] STEP export cancelled; no file was written.", "info");
      toast.info("STEP export cancelled", { description: "No file was written." });
    } else {
      console.error(e);
      deps.addLog(`[STEP] Export failed: ${errorText(e)}`, "error");
      toast.error("STEP export failed", { description: errorText(e) });
    }
  } finally {
    stopTimer();
    clearTimeout(offer);
    deps.onCancellable?.(null);
    setTimeout(() => {
      deps.setProgress(0);
      release();
    }, STEP_RESET_DELAY_MS);
  }
}

/** The menu bar's own "Export STEP Solid" on the store's whole project. */
export async function defaultExportStepSolid(addLog: AddLog, deps: StepExportDeps = stepExportStoreDeps(addLog)): Promise<void> {
  const { pickPath = pickStepSavePath, exportProject = exportStepSolidFromProject } = deps;
  const project = deps.getProject();
  if (!project) {
    deps.addLog("No project data available for STEP export.", "error");
    showExportRefused("STEP export failed", NO_BOARD_LOADED);
    return;
  }
  const path = await pickPath(stepDefaultFileName(deps.getImportedFileName(), project));
  if (!path) return;
  await deps.runBusy(async () => {
    deps.setProgress(10);
    try {
      deps.addLog(`[STEP] Generating STEP solid model (${Object.keys(project.instances).length} components)...`, "info");
      const reply = await exportProject(project, path);
      deps.setProgress(100);
      deps.addLog(`[STEP] STEP solid exported: ${path}`, "success");
      toast.success("STEP export complete", { description: exportedDescription(path, reply, deps.addLog) });
    } catch (e) {
      console.error(e);
      deps.addLog(`[STEP] Export failed: ${errorText(e)}`, "error");
      toast.error("STEP export failed", { description: errorText(e) });
    } finally {
      deps.setProgress(0);
    }
  });
}
