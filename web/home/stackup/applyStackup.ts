// What the Home page does with the editor's Apply: the store applies the stack-up (into the open
// project, or without one remembered beside the board) and its thickness; the log says what.
import type { WorkspaceStoreState } from "@/project/store";
import type { Stackup } from "@/project/stackup";

type LogLevel = "info" | "success" | "error";

export interface ApplyStackupDeps {
  store: { getState: () => Pick<WorkspaceStoreState, "applyStackup"> };
  addLog: (message: string, level?: LogLevel) => void;
}

export function applyStackupResult(stackup: Stackup, thicknessMm: number, deps: ApplyStackupDeps): void {
  const applied = deps.store.getState().applyStackup(stackup, thicknessMm);
  const total = stackup.totalThickness;
  const calc = typeof total === "number" && Number.isFinite(total) ? total.toFixed(4) : "-";
  deps.addLog(`[Stackup] Manual stackup saved (${stackup.layers.length} layers, PCB=${applied.toFixed(4)} mm, Calc=${calc} mm).`, "success");
}
