// What the page knows of the host's record of a workbook import (kept by the import command):
// whether this page is importing now, and the notice for an import that was cut short. Small on
// purpose: every page's first script carries it.

let importsRunning = 0;

export function importStarted() {
  importsRunning++;
}

export function importEnded() {
  importsRunning = Math.max(0, importsRunning - 1);
}

/** Whether this page is importing a workbook now: the host's record is then its own, not one cut short. */
export function isWorkbookImportRunning(): boolean {
  return importsRunning > 0;
}

/** The notice after a reload for an import whose page died before its last row was stored. */
export function cutShortImportText(file: string, done: number, total: number): string {
  const n = (v: number) => v.toLocaleString("en-US");
  return (
    `The library import of ${file} was cut short after ${n(done)} of ${n(total)} rows. ` +
    "The rows before that point are stored. Import the workbook again to store the rest: " +
    "parts already stored are replaced with the same values."
  );
}
