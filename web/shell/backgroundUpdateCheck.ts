// The update check that every mounted menu bar schedules inside the desktop host. The check itself
// (a timer of 8 seconds, the release query, the notice whose button opens the update dialog)
// belongs to the update feature and is imported here when it lands; until then nothing runs.

/** Starts the background check; returns the function that cancels it when the bar unmounts. */
export function scheduleBackgroundUpdateCheck(_openUpdateDialog: () => void): () => void {
  return () => {};
}
