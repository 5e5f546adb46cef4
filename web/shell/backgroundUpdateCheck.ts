// The update check that every mounted menu bar schedules inside the desktop host; built once in
// the update feature and started from here.
import { scheduleAutomaticUpdateCheck } from "@/update/automaticCheck";

/** Starts the background check; returns the function that cancels it when the bar unmounts. */
export function scheduleBackgroundUpdateCheck(openUpdateDialog: () => void): () => void {
  return scheduleAutomaticUpdateCheck(openUpdateDialog);
}
