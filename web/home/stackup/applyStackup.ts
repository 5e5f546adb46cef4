// What the Home page does with the editor's Apply: the stack-up goes into the open project (or,
// without one, stays with the page), and the board thickness becomes the manual thickness.
import type { WorkspaceStoreState } from "@/project/store";
import type { Stackup } from "@/project/stackup";

type LogLevel = "info" | "success" | "error";

export interface ApplyStackupDeps {
  store: { getState: () => Pick<WorkspaceStoreState, "pcbProject" | "setPcbProject" | "setThickness" | "setUserThicknessMm"> };
  setOdbStackup: (stackup: Stackup) => void;
  addLog: (message: string, level?: LogLevel) => void;
}

export function applyStackupResult(stackup: Stackup, thicknessMm: number, deps: ApplyStackupDeps): void {
  const state = deps.store.getState();
  const project = state.pcbProject;
  if (project) state.setPcbProject({ ...project, board: { ...project.board, stackup } });
  deps.setOdbStackup(stackup);
  const total = stackup.totalThickness;
  const thickness = Number.isFinite(thicknessMm) && thicknessMm > 0 ? thicknessMm : (total ?? 0);
  // After the project: storing a project clears the manual thickness.
  if (thickness > 0) {
    const next = deps.store.getState();
    next.setThickness(String(thickness));
    next.setUserThicknessMm(thickness);
  }
  const calc = typeof total === "number" && Number.isFinite(total) ? total.toFixed(4) : "-";
  deps.addLog(
    `[Stackup] Manual stackup saved (${stackup.layers.length} layers, PCB=${thickness.toFixed(4)} mm, Calc=${calc} mm).`,
    "success",
  );
}
