// The update check that every mounted menu bar schedules inside the desktop host; built once in
// the update feature and handed to the menu bar by the root (`FrameParts`).
import { scheduleAutomaticUpdateCheck } from "./automaticCheck";

/** Starts the background check; returns the function that cancels it when the bar unmounts. */
export function scheduleBackgroundUpdateCheck(openUpdateDialog: () => void): () => void {
  return scheduleAutomaticUpdateCheck(openUpdateDialog);
}
