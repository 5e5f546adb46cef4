// The page's one ODB++ preview worker: one classic script, bundled by scripts/build-workers.mjs
// into public/workers/ ahead of the static export.

/** Where the export serves the bundled worker, from the site's root. */
const ODB_PREVIEW_WORKER_PATH = "/workers/odb-preview-worker.js";

export function createOdbPreviewWorker(): Worker | null {
  if (typeof Worker === "undefined") return null;
  return new Worker(ODB_PREVIEW_WORKER_PATH);
}
