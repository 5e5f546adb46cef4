"use client";
// The export actions as a page's menu holds them, with their code (the writers' callers, the
// notices, the power-list workbook) loaded after the page's first frame, or at the first export.
import { useWorkspaceStore } from "@/project/store";
import type { PcbProject } from "@/project/types";
import { lazyModule, usePreloadAfterPaint } from "@/shell/lazyModule";
import type { LogLevel } from "@/shell/menuLogger";

import type { ProjectExportActions, ProjectExportActionsInput } from "./projectExportActions";

const projectExports = lazyModule(() => import("./projectExportActions"));
const powerList = lazyModule(() => import("./workbook/powerList"));

/** What the actions are given; the project, its file name and its ODB++ archive they read from the store. */
export type ExportRunInput = Pick<ProjectExportActionsInput, "runBusy" | "setProgress" | "addLog">;

/**
 * The store's board as an export chosen now sees it. Read when the action runs, not when the menu
 * renders: holding the project would render the menus on every edit of it.
 */
function storeBoard(): Pick<ProjectExportActionsInput, "project" | "importedFileName" | "loadedOdbFile"> {
  const { pcbProject, importedFileName, loadedOdbFile } = useWorkspaceStore.getState();
  return { project: pcbProject, importedFileName, loadedOdbFile };
}

export function useProjectExportActions(input: ExportRunInput): ProjectExportActions {
  usePreloadAfterPaint(projectExports);
  const actions = async () => {
    const board = storeBoard();
    return (projectExports.now() ?? (await projectExports.load())).createProjectExportActions({ ...input, ...board });
  };
  return {
    handleExportIdf: async () => (await actions()).handleExportIdf(),
    handleExportCleanedEcxml: async () => (await actions()).handleExportCleanedEcxml(),
    handleExportEcxml: async (options) => (await actions()).handleExportEcxml(options),
    handleExportThermalPadEcxml: async (options) => (await actions()).handleExportThermalPadEcxml(options),
    handleExportMaterialMap: async () => (await actions()).handleExportMaterialMap(),
  };
}

/** The "Export Excel" action: starts the export and returns at once, as `exportActiveComponentsExcel`. */
export function usePowerListExport(): (project: PcbProject | null, sourceFileName: string | null | undefined, addLog: (message: string, level: LogLevel) => void) => void {
  usePreloadAfterPaint(powerList);
  return (project, sourceFileName, addLog) => {
    const loaded = powerList.now();
    if (loaded) loaded.exportActiveComponentsExcel(project, sourceFileName, addLog);
    else void powerList.load().then((m) => m.exportActiveComponentsExcel(project, sourceFileName, addLog));
  };
}
