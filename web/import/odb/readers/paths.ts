// Matching ODB++ member paths. Archives often hold the job under a top-level folder (or
// several), so every pattern may start at the path start or after any "/".
import type { ArchiveEntry } from "@/import/archive";

/** Compiles a path tail pattern, anchored at the path end, case-insensitive. */
export function tailPattern(tail: string): RegExp {
  return new RegExp(`(?:^|/)${tail}$`, "i");
}

/** The first entry whose path is `tail` whole or after a "/". */
export function findEntryByTail(entries: readonly ArchiveEntry[], tail: string): ArchiveEntry | undefined {
  const re = tailPattern(tail);
  return entries.find((e) => re.test(e.path));
}

const STEP_DIR = /(?:^|\/)steps\/([^/]+)\//i;

/** The step a member belongs to, or null when it lies in no steps/<step>/ folder. */
export function stepOfPath(path: string): string | null {
  const m = STEP_DIR.exec(path);
  return m ? m[1] : null;
}

/** Whether the path lies inside steps/<step>/, the step compared ignoring case. */
export function isInStep(path: string, step: string): boolean {
  const s = stepOfPath(path);
  return s !== null && s.toLowerCase() === step.toLowerCase();
}
