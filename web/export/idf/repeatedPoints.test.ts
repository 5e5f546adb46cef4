// KiCad's ODB++ writes every package outline with its first point twice (OB p0, OS p0, ...,
// OS p0). A loop with a segment of no length makes KiCad's own IDF reader refuse the cleaned
// IDF ("invalid outline"); loops enter the model without repeated points, so it reads every body.
import JSZip from "jszip";
import { describe, expect, it } from "vitest";

import { odbArchive } from "@/import/odb/__fixtures__/archive";
import { parseOdbPreview } from "@/import/odb/browser/preview";
import { buildProjectFromOdbPreview, fillPartShapesFromSizes } from "@/import/odb/flow/buildProject";
import { normalizePcbProject } from "@/project/normalize";
import { polygonExtent } from "@/export/layerMap/raster";

import { existsSync } from "node:fs";

import { compareUtf8, hasTool, READERS_REQUIRED, readStepSolids, readVrmlBodies, runIdf2vrml, STEP_PROBE, withTempFolder } from "../testReaders";
import { exportIdfFromCanonicalProject } from "./cleanedIdf";

const THICKNESS = 1.6;

// Package 0 repeats its first point, as KiCad writes it, and runs clockwise, so the writer turns
// it round (the repeat then closes the loop twice); package 1 repeats a middle point and its
// first; the profile repeats its first point and runs clockwise too.
const KICAD_JOB: Record<string, string> = {
  "kicad/matrix/matrix": "STEP {\nCOL=1\nNAME=PCB\n}\nLAYER {\nROW=1\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=F.CU\n}\n",
  "kicad/misc/info": "JOB_NAME=kicad\nSAVE_APP=Pcbnew (KiCad EDA 9.0.2)\nUNITS=MM\n",
  "kicad/misc/attrlist": "UNITS=MM\n.board_thickness=1.6\n",
  "kicad/steps/pcb/profile": "UNITS=MM\nS P 0\nOB 0 0 I\nOS 0 0\nOS 0 20\nOS 40 20\nOS 40 0\nOS 0 0\nOE\nSE\n",
  "kicad/steps/pcb/eda/data": [
    "UNITS=MM",
    "# PKG 0",
    "PKG R_0805 2 -1 -0.625 1 0.625",
    "CT",
    "OB -1 -0.625 I",
    "OS -1 -0.625",
    "OS -1 0.625",
    "OS 1 0.625",
    "OS 1 -0.625",
    "OS -1 -0.625",
    "OE",
    "CE",
    "# PKG 1",
    "PKG SOIC8 1.27 -2.5 -2 2.5 2",
    "CT",
    "OB -2.5 -2 I",
    "OS -2.5 -2",
    "OS 2.5 -2",
    "OS 2.5 2",
    "OS 2.5 2",
    "OS -2.5 2",
    "OS -2.5 -2",
    "OE",
    "CE",
    "",
  ].join("\n"),
  "kicad/steps/pcb/layers/comp_+_top/components":
    "UNITS=MM\n@0 .comp_height\nCMP 0 10 5 0 N R1 RES ;0=0.5\nCMP 1 25 10 90 N U1 SOIC ;0=1.75\n",
  "kicad/steps/pcb/layers/comp_+_bot/components": "UNITS=MM\n@0 .comp_height\nCMP 0 30 15 0 M R2 RES ;0=0.5\n",
};

// Each body as the job states it: its package's box about the placement, turned by a quarter
// for U1, and as tall as its component from the board face it sits on.
const BODIES: Record<string, { minX: number; maxX: number; minY: number; maxY: number; minZ: number; maxZ: number }> = {
  R1: { minX: 9, maxX: 11, minY: 4.375, maxY: 5.625, minZ: THICKNESS, maxZ: THICKNESS + 0.5 },
  R2: { minX: 29, maxX: 31, minY: 14.375, maxY: 15.625, minZ: -0.5, maxZ: 0 },
  U1: { minX: 23, maxX: 27, minY: 7.5, maxY: 12.5, minZ: THICKNESS, maxZ: THICKNESS + 1.75 },
};

const readerMissing = !READERS_REQUIRED && !hasTool("idf2vrml", ["-h"]);
const stepProbeMissing = !READERS_REQUIRED && !existsSync(STEP_PROBE);

async function importedProject() {
  const preview = await parseOdbPreview(await odbArchive(KICAD_JOB, "kicad.tgz"));
  const built = buildProjectFromOdbPreview(preview, "MM");
  fillPartShapesFromSizes(built, preview.components);
  built.board.thicknessMm = THICKNESS;
  return normalizePcbProject(built);
}

describe("loops with repeated points from a KiCad ODB++ job", () => {
  it("enter the model with every point once", async () => {
    const preview = await parseOdbPreview(await odbArchive(KICAD_JOB, "kicad.tgz"));
    const project = buildProjectFromOdbPreview(preview, "MM");
    expect(project.board.outlineLoops.map((loop) => loop.length)).toEqual([4]);
    for (const part of Object.values(project.parts)) expect(part.geometry?.map((loop) => loop.length), part.packageType).toEqual([4]);
  });

  it.skipIf(readerMissing)("give a cleaned IDF that idf2vrml reads without a word, every body within 1 µm", async () => {
    const project = await importedProject();
    const idf = await exportIdfFromCanonicalProject({ project, sourceFileName: "kicad.tgz" });
    const zip = await JSZip.loadAsync(new Uint8Array(await idf.blob.arrayBuffer()));
    const files = new Map<string, string>();
    for (const name of Object.keys(zip.files)) files.set(name, await zip.file(name)!.async("string"));

    const run = await withTempFolder("tobrisk-repeated-", (folder) => runIdf2vrml(folder, files));
    expect(run.output.split("\n").filter((line) => line.trim() !== "" && !/: (Reading|Writing) file: '/.test(line))).toEqual([]);
    expect(run.status).toBe(0);
    const bodies = readVrmlBodies(run.wrl);
    const refs = Object.keys(BODIES).sort(compareUtf8);
    expect(bodies).toHaveLength(refs.length);
    refs.forEach((ref, k) => {
      const box = polygonExtent(bodies[k]);
      const zs = bodies[k].map((p) => p.z);
      // idf2vrml centres the board on z = 0; the job's z runs from the board's bottom face.
      const found = { ...box, minZ: Math.min(...zs) + THICKNESS / 2, maxZ: Math.max(...zs) + THICKNESS / 2 };
      for (const [side, value] of Object.entries(BODIES[ref])) {
        expect(Math.abs(found[side as keyof typeof found] - value), `${ref} ${side}: ${found[side as keyof typeof found]}`).toBeLessThan(0.001);
      }
    });
  }, 60_000);

  it.skipIf(stepProbeMissing)("give STEP solids that OpenCASCADE reads back, every body within 1 µm", async () => {
    const project = await importedProject();
    const solids = await withTempFolder("tobrisk-repeated-step-", (folder) => readStepSolids(folder, project));
    for (const [ref, body] of Object.entries(BODIES)) {
      const solid = solids.find((s) => s.name === ref);
      expect(solid, ref).toBeDefined();
      const [minX, minY, minZ, maxX, maxY, maxZ] = solid!.box;
      const found = { minX, minY, minZ, maxX, maxY, maxZ };
      for (const [side, value] of Object.entries(body)) {
        expect(Math.abs(found[side as keyof typeof found] - value), `${ref} ${side}: ${found[side as keyof typeof found]}`).toBeLessThan(0.001);
      }
    }
  }, 60_000);
});
