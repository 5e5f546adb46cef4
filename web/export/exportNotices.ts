// What an export tells the user when it has nothing, or only the board, to write: one text
// per reason, shared by every export entry.
import type { PcbProject } from "@/project/types";
import { toast } from "@/shell/toast";

export const NO_BOARD_LOADED = "No board is loaded. Import an IDF or ODB++ board first.";
export const ACTIVATE_COMPONENTS_HINT =
  "Activate components in the component list (select them, then Activate Selected) or with the Active box in the property panel.";

/** Why the project cannot be exported as a board with its parts, or nothing when it can. */
export function missingBoardReason(project: PcbProject | null): string | undefined {
  if (project === null) return NO_BOARD_LOADED;
  const parts = Object.keys(project.instances).length > 0;
  const outline = (project.board.outlineLoops?.length ?? 0) > 0;
  if (!parts && !outline) return NO_BOARD_LOADED;
  if (!outline) return "The board has no outline.";
  if (!parts) return "The board has no components.";
  return undefined;
}

/** The error toast of an export that did not run, with its reason. */
export function showExportRefused(title: string, reason: string): void {
  toast.error(title, { description: reason });
}

export const NO_ACTIVE_COMPONENT_TITLE = "No active component was exported";

/** The warning that replaces the success toast of a file that holds the board alone. */
export function showNoActiveComponentWarning(fileName: string): void {
  toast.warning(NO_ACTIVE_COMPONENT_TITLE, { description: `${fileName} holds the board alone. ${ACTIVATE_COMPONENTS_HINT}` });
}
