// Bundles each page worker into one classic script under public/workers/, before the static
// export copies public/ into the build. The export's own worker output is a bootstrap that loads
// five chunks one after another, each a synchronous load through the host's main loop, which is
// busy with the file dialog the worker is started beside: a single script comes with one fetch
// and has run before the dialog closes.
import path from "node:path";
import { pathToFileURL } from "node:url";
import { build } from "vite";

const web = path.resolve(import.meta.dirname, "..");

export const WORKERS = [
  { entry: "import/odb/browser/previewWorker.ts", file: "odb-preview-worker.js" },
  { entry: "library/workbookWorker.ts", file: "workbook-reader.js" },
  { entry: "export/layerMap/layerWorker.ts", file: "layer-map-worker.js" },
];

/** Writes `worker`'s bundle into `outDir`; answers its path. */
export async function buildWorker(worker, outDir) {
  await build({
    configFile: false,
    root: web,
    resolve: { alias: { "@": web } },
    publicDir: false,
    logLevel: "warn",
    build: {
      outDir,
      emptyOutDir: false,
      target: "es2022",
      minify: true,
      reportCompressedSize: false,
      lib: { entry: path.join(web, worker.entry), formats: ["iife"], name: "worker", fileName: () => worker.file },
    },
  });
  return path.join(outDir, worker.file);
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) {
  for (const worker of WORKERS) await buildWorker(worker, path.join(web, "public/workers"));
}
