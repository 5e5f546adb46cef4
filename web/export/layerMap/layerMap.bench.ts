// The layer material map of a synthetic ten-copper-layer board with about 27 MB of features
// (pads, traces, arcs, pours, two negative planes, a through drill layer), from the archive's
// bytes to the zip. scripts/bench.d/layermap.sh prints the figure; on its own:
// npx vitest bench --run export/layerMap/layerMap.bench.ts
import { bench, describe } from "vitest";

import { encodeText } from "@/import/archive";
import { writeArchive } from "@/import/archive/write";

import { exportMaterialMapFromCanonicalProject } from "./materialMap";
import { syntheticLayerBoard } from "./syntheticBoard";

const board = syntheticLayerBoard();
const entries = Object.entries(board.files).map(([path, text]) => ({ path, data: encodeText(text) }));
const bytes = await writeArchive(entries, "layers10.tgz");
const odbFile = { name: "layers10.tgz", arrayBuffer: async () => bytes.slice().buffer };
// The desktop benchmark imports the same archive from a file and exports its map from the menu.
if (process.env.TOBRISK_LAYERMAP_BENCH_OUT) {
  const { writeFileSync } = await import("node:fs");
  writeFileSync(process.env.TOBRISK_LAYERMAP_BENCH_OUT, bytes);
}
console.error(`synthetic board: ${board.featureBytes.toLocaleString()} bytes of copper features, tgz ${bytes.length.toLocaleString()} bytes`);

describe("layer map", () => {
  bench(
    "export-layer-map-10-layers-27mb",
    async () => {
      await exportMaterialMapFromCanonicalProject({ project: board.project, odbFile });
    },
    { iterations: 5, warmupIterations: 1, time: 0 },
  );
});
