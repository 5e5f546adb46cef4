// The client-side exports on large inputs: the 10,000-placement IDF pair for the IDF, ECXML and
// workbook writers, and the Altium ODB++ fixture for the re-export and the layer map.
// scripts/bench.d/exports.sh prints the figures; on its own: npx vitest bench --run export/exports.bench.ts
import { readFileSync } from "node:fs";
import path from "node:path";
import { bench, describe } from "vitest";

import { buildIdfProjectFromTexts } from "@/import/idf/importFlow";
import { decodeIdfText } from "@/import/idf/decode";
import { normalizePcbProject } from "@/project/normalize";

import { exportCleanedEcxmlFromCanonicalProject, exportEcxmlFromCanonicalProject, exportThermalPadEcxmlFromCanonicalProject } from "./ecxml/writers";
import { exportIdfFromCanonicalProject } from "./idf/cleanedIdf";
import { exportMaterialMapFromCanonicalProject } from "./layerMap/materialMap";
import { exportOdbFromArchive } from "./odb/odbExport";
import { TEST_TIM_MATERIAL, TEST_VIA_MATERIAL } from "./testProject";
import { buildActiveComponentRows, exportComponentsExcel } from "./workbook/powerList";
import { createEmptyPcbProject } from "@/project/create";
import { fixturePath } from "../testing/fixtures";

const fixtures = fixturePath();
const read = (...parts: string[]) => readFileSync(path.join(fixtures, ...parts));
const project = normalizePcbProject(
  buildIdfProjectFromTexts(decodeIdfText(read("idf", "bench10k.emn")), decodeIdfText(read("idf", "bench10k.emp"))).project,
);
const odbBytes = read("odb", "altium-praxis.tgz");
const odbFile = { name: "altium-praxis.tgz", arrayBuffer: async () => odbBytes.buffer.slice(odbBytes.byteOffset, odbBytes.byteOffset + odbBytes.length) };
const odbProject = createEmptyPcbProject();
odbProject.board.outlineLoops = [
  [
    { id: 0, x: 0, y: 0 },
    { id: 0, x: 100, y: 0 },
    { id: 0, x: 100, y: 80 },
    { id: 0, x: 0, y: 80 },
  ],
];
odbProject.board.stackup = {
  source: "matrix",
  warnings: [],
  layers: ["top_layer", "int1__gnd_", "int2__pwr_", "bottom_layer"].map((name, order) => ({ id: name, name, order, type: "signal" })),
};

describe("exports", () => {
  bench("export-cleaned-idf-bench10k", async () => {
    await exportIdfFromCanonicalProject({ project, sourceFileName: "bench10k.emn" });
  });
  bench("export-cleaned-ecxml-bench10k", () => {
    exportCleanedEcxmlFromCanonicalProject({ project, sourceFileName: "bench10k.emn" });
  });
  bench("export-thermal-via-ecxml-bench10k", () => {
    exportEcxmlFromCanonicalProject({ project, material: TEST_VIA_MATERIAL, thicknessOverrideMm: 1.6 });
  });
  bench("export-thermal-pad-ecxml-bench10k", () => {
    exportThermalPadEcxmlFromCanonicalProject({ project, material: TEST_TIM_MATERIAL, pcbThicknessOverrideMm: 1.6 });
  });
  bench("export-workbook-bench10k", async () => {
    await exportComponentsExcel(buildActiveComponentRows(project));
  });
  bench("export-odb-altium", async () => {
    await exportOdbFromArchive(odbFile, { exportMode: "thermal-layers", lookUpParts: async () => [] });
  });
  bench("export-layer-map-altium", async () => {
    await exportMaterialMapFromCanonicalProject({ project: odbProject, odbFile });
  });
});
