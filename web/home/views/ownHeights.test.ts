// Components of one part that state their own heights (ODB++ `.comp_height`) keep them in every
// output: the two ECXML documents with heights, the cleaned IDF as idf2vrml reads it and as the
// import reads it back, the 3D model the STL and OBJ files bake, the STEP export's payload and
// the project file.
import { writeFileSync } from "node:fs";
import path from "node:path";
import JSZip from "jszip";
import { describe, expect, it } from "vitest";
import { Vector3 } from "three";

import { buildIdfProjectFromTexts } from "@/import/idf/importFlow";
import { odbArchive, SMALL_BOARD } from "@/import/odb/__fixtures__/archive";
import { parseOdbPreview } from "@/import/odb/browser/preview";
import { buildProjectFromOdbPreview, fillPartShapesFromSizes } from "@/import/odb/flow/buildProject";
import { addOwnHeightDiagnostic, countOwnHeights } from "@/import/odb/flow/heightCoverage";
import { EMPTY_ODB_DIAGNOSTICS_SUMMARY } from "@/import/odb/domain/diagnostics";
import { parseBrevixText, serializeBrevixSnapshot } from "@/project/brevix";
import { normalizePcbProject } from "@/project/normalize";
import type { PcbProject } from "@/project/types";

import { exportCleanedEcxmlFromCanonicalProject, exportThermalPadEcxmlFromCanonicalProject } from "@/export/ecxml/writers";
import { exportIdfFromCanonicalProject } from "@/export/idf/cleanedIdf";
import { filterProjectForStepExport } from "@/export/step/stepExport";
import { TEST_TIM_MATERIAL } from "@/export/testProject";
import { compareUtf8, hasTool, READERS_REQUIRED, readVrmlBodies, runIdf2vrml, withTempFolder, xmllintString } from "@/export/testReaders";

import { componentMatrix } from "./3d/ComponentInstances";

// Test pads of one part and package, the first 0.6 mm tall and the others 2.65 mm, three on top
// and one below; two QFNs whose records agree; a capacitor that states none.
const JOB: Record<string, string> = {
  ...SMALL_BOARD,
  "odb/steps/pcb/layers/comp_+_top/components": [
    "UNITS=MM",
    "@0 .comp_height",
    "CMP 0 10 10 0 N TP1 RES_0603 ;0=0.6",
    "PRP PART_NUMBER 'TESTPAD'",
    "CMP 0 20 10 0 N TP2 RES_0603 ;0=2.65",
    "PRP PART_NUMBER 'TESTPAD'",
    "CMP 0 30 10 90 N TP3 RES_0603 ;0=2.65",
    "PRP PART_NUMBER 'TESTPAD'",
    "CMP 1 10 20 0 N U1 QFN32 ;0=0.5",
    "CMP 1 20 20 0 N U2 QFN32 ;0=0.5",
    "",
  ].join("\n"),
  "odb/steps/pcb/layers/comp_+_bot/components": "UNITS=MM\n@0 .comp_height\nCMP 2 30 20 0 M C1 CAP_0402\nCMP 0 40 20 0 M TP4 RES_0603 ;0=2.65\nPRP PART_NUMBER 'TESTPAD'\n",
};
const THICKNESS = 1.6;
const HEIGHTS: Record<string, number> = { TP1: 0.6, TP2: 2.65, TP3: 2.65, TP4: 2.65, U1: 0.5, U2: 0.5 };

async function importedProject(): Promise<PcbProject> {
  const preview = await parseOdbPreview(await odbArchive(JOB, "pads.tgz"));
  const built = buildProjectFromOdbPreview(preview, "MM");
  fillPartShapesFromSizes(built, preview.components);
  built.metadata.sourceFileName = "pads.tgz";
  built.board.thicknessMm = THICKNESS;
  return normalizePcbProject(built);
}

const readersMissing = !READERS_REQUIRED && !(hasTool("xmllint", ["--version"]) && hasTool("idf2vrml", ["-h"]));

describe("each body as tall as its own component", () => {
  it("keeps the heights that differ within a part on the instances, the first as the part's, and says how many", async () => {
    const project = await importedProject();
    const pads = ["TP1", "TP2", "TP3", "TP4"].map((ref) => project.instances[ref]);
    expect(new Set(pads.map((i) => i.partId)).size).toBe(1);
    expect(pads.map((i) => i.heightMm)).toEqual([0.6, 2.65, 2.65, 2.65]);
    expect(project.parts[pads[0].partId].heightMm).toBe(0.6);
    // Agreeing or silent components keep no height of their own.
    expect(["U1", "U2", "C1"].map((ref) => project.instances[ref].heightMm)).toEqual([undefined, undefined, undefined]);
    expect(project.parts[project.instances.U1.partId].heightMm).toBe(0.5);

    const own = countOwnHeights(project);
    expect(own).toEqual({ parts: 1, instances: 4 });
    const summary = addOwnHeightDiagnostic({ ...EMPTY_ODB_DIAGNOSTICS_SUMMARY, issues: [] }, own);
    expect(summary.issues.map((i) => [i.level, i.code, i.message])).toEqual([
      ["info", "INSTANCE_HEIGHTS_DIFFER", "Components of 1 part(s) state different heights: 4 component(s) keep their own height."],
    ]);
  });

  it("keeps them through the project file, and an instance without one reads as before", async () => {
    const project = await importedProject();
    const reread = parseBrevixText(serializeBrevixSnapshot(project)).project;
    expect(Object.fromEntries(Object.entries(reread.instances).map(([ref, i]) => [ref, i.heightMm]))).toEqual({
      TP1: 0.6, TP2: 2.65, TP3: 2.65, TP4: 2.65, U1: undefined, U2: undefined, C1: undefined,
    });
    const broken = JSON.parse(serializeBrevixSnapshot(project));
    broken.project.instances.TP1.heightMm = "tall";
    expect(() => parseBrevixText(JSON.stringify(broken))).toThrow();
  });

  it("sends them with the STEP export's project and bakes them into the 3D model", async () => {
    const project = await importedProject();
    const sent = JSON.parse(JSON.stringify(filterProjectForStepExport("all", project, { showActiveOnly: false, viewMode: "3d", sideFilter: "all" })));
    expect(sent.instances.TP1.heightMm).toBe(0.6);
    expect(sent.instances.TP2.heightMm).toBe(2.65);
    for (const [ref, height] of Object.entries(HEIGHTS)) {
      const instance = project.instances[ref];
      const matrix = componentMatrix({ instance, part: project.parts[instance.partId] }, THICKNESS, "odb");
      const up = new Vector3(0, 0, 1).applyMatrix4(matrix).sub(new Vector3(0, 0, 0).applyMatrix4(matrix));
      expect(up.length(), ref).toBeCloseTo(height, 9);
    }
  });

  it.skipIf(readersMissing)("writes each height into both ECXML documents and the cleaned IDF, as their readers see them", async () => {
    const project = await importedProject();
    await withTempFolder("tobrisk-heights-", async (folder) => {
      const board = exportCleanedEcxmlFromCanonicalProject({ project });
      const boardFile = path.join(folder, board.filename);
      writeFileSync(boardFile, await board.blob.text());
      const pads = exportThermalPadEcxmlFromCanonicalProject({ project, material: TEST_TIM_MATERIAL });
      const padFile = path.join(folder, `pads-${pads.filename}`);
      writeFileSync(padFile, await pads.blob.text());
      // ECXML lengths are metres.
      const block = (file: string, name: string, field: string) => 1000 * Number(xmllintString(file, `//solid3dBlock[name='${name}']/${field}`));
      for (const [ref, height] of Object.entries(HEIGHTS)) {
        const top = project.instances[ref].side === "TOP";
        expect(block(boardFile, ref, "size/z"), ref).toBeCloseTo(height, 6);
        expect(block(boardFile, ref, "location/z"), ref).toBeCloseTo(top ? THICKNESS : -height, 6);
        if (top) expect(block(padFile, `TPAD_${ref}`, "location/z"), ref).toBeCloseTo(THICKNESS + height, 6);
      }

      const idf = await exportIdfFromCanonicalProject({ project, sourceFileName: "pads.tgz" });
      const zip = await JSZip.loadAsync(new Uint8Array(await idf.blob.arrayBuffer()));
      const files = new Map<string, string>();
      for (const name of Object.keys(zip.files)) files.set(name, await zip.file(name)!.async("string"));
      const run = runIdf2vrml(folder, files);
      expect(run.output).not.toMatch(/error|invalid|fail/i);
      const refs = Object.keys(project.instances).sort(compareUtf8);
      const bodies = readVrmlBodies(run.wrl);
      expect(bodies).toHaveLength(refs.length);
      for (const [ref, height] of Object.entries(HEIGHTS)) {
        const zs = bodies[refs.indexOf(ref)].map((p) => p.z);
        expect(Math.max(...zs) - Math.min(...zs), ref).toBeCloseTo(height, 5);
      }

      // Read back, each pad's part carries its height, under the part number it had.
      const [emn, emp] = [...files.values()];
      const again = buildIdfProjectFromTexts(emn, emp).project;
      for (const [ref, height] of Object.entries(HEIGHTS)) {
        const part = again.parts[again.instances[ref].partId];
        expect(part.heightMm, ref).toBeCloseTo(height, 6);
        expect(part.partNumber, ref).toBe(project.parts[project.instances[ref].partId].partNumber);
      }
    });
  }, 60_000);
});
