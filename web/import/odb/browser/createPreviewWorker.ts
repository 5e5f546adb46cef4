// The page's one ODB++ preview worker, bundled as a module worker with the static export.

export function createOdbPreviewWorker(): Worker | null {
  if (typeof Worker === "undefined") return null;
  return new Worker(new URL("./previewWorker.ts", import.meta.url), { type: "module" });
}
