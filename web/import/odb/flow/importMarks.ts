/**
 * A point of the import's timeline, for the desktop benchmark's breakdown (`performance` marks):
 * now, or at `at` (Unix ms) for what the worker did when it did it.
 */
export function markOdbImport(name: string, at?: number): void {
  if (typeof performance === "undefined" || typeof performance.mark !== "function") return;
  if (at === undefined || !Number.isFinite(at)) performance.mark(`odb:${name}`);
  else performance.mark(`odb:${name}`, { startTime: Math.max(0, at - performance.timeOrigin) });
}
