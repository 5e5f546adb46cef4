"use client";
// The export actions as a page's menu holds them, with their code (the writers' callers, the
// notices, the power-list workbook) loaded after the page's first frame, or at the first export.
import type { PcbProject } from "@/project/types";
import { lazyModule, usePreloadAfterPaint } from "@/shell/lazyModule";
import type { LogLevel } from "@/shell/menuLogger";

import type { ProjectExportActions, ProjectExportActionsInput } from "./projectExportActions";

const projectExports = lazyModule(() => import("./projectExportActions"));
const powerList = lazyModule(() => import("./workbook/powerList"));

export function useProjectExportActions(input: ProjectExportActionsInput): ProjectExportActions {
  usePreloadAfterPaint(projectExports);
  const actions = async () => (projectExports.now() ?? (await projectExports.load())).createProjectExportActions(input);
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
