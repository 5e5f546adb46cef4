// The menu bar's built-in actions on the project held in the workspace store, which run while a
// page passes no handler of its own: Export IDF, Export ECXML, Export STEP Solid, the Excel export
// and Diagnostics. Each is imported here from the folder of its own feature as that feature
// lands; an action that is not installed yet leaves its item needing the page's handler.
import { defaultExportStepSolid } from "@/export/step/stepExport";

import type { BuiltInActions } from "./menuModel";
import type { AddLog } from "./menuLogger";

export function useBuiltInMenuActions(addLog: AddLog): BuiltInActions {
  return { exportStepSolid: () => defaultExportStepSolid(addLog) };
}
