// Mechanical parts of an IDF pair (a transformer core with an empty part number, a heat sink)
// keep their library outline and height in every output: the views' placement rule, the STEP export's
// project, the whole-board ECXML as xmllint reads it, and the cleaned IDF as idf2vrml and our own
// importer read it back.
import { existsSync, writeFileSync } from "node:fs";
import path from "node:path";
import JSZip from "jszip";
import { describe, expect, it } from "vitest";

import { buildIdfProjectFromTexts } from "@/import/idf/importFlow";
import { boardOutlineExtent } from "@/project/outlineExtent";
import { normalizePcbProject } from "@/project/normalize";
import { footprintLoopsOf } from "@/project/geometry/footprintLoops";
import type { PcbProject } from "@/project/types";
import { componentHeightMm, localToBoardOffset, resolveComponent3dPlacement } from "@/project/placement";
import { exportCleanedEcxmlFromCanonicalProject } from "@/export/ecxml/writers";
import { filterProjectForStepExport } from "@/export/step/stepExport";
import { polygonExtent } from "@/export/layerMap/raster";

import {
  compareUtf8,
  hasTool,
  READERS_REQUIRED,
  readStepSolids,
  readVrmlBodies,
  runIdf2vrml,
  STEP_PROBE,
  withTempFolder,
  xmllintString,
} from "../testReaders";
import { exportIdfFromCanonicalProject } from "./cleanedIdf";

const THOU = 0.0254;
const THICKNESS = 1.6;

const EMN = [
  ".HEADER",
  'BOARD_FILE 3.0 "allegro_16.5" 2026/01/01.00:00:00 1',
  '"psu" MM',
  ".END_HEADER",
  ".BOARD_OUTLINE ECAD",
  "1.6",
  "0 0 0 0",
  "0 60 0 0",
  "0 60 40 0",
  "0 0 40 0",
  "0 0 0 0",
  ".END_BOARD_OUTLINE",
  ".PLACEMENT",
  '"EPS_B66285E" "" T1',
  "15 20 0 0 TOP PLACED",
  '"HS_TO220" "HS-100" HS1',
  "45 20 0 90 TOP MCAD",
  '"0603" "10K" R1',
  "30 5 0 0 TOP PLACED",
  ".END_PLACEMENT",
  "",
].join("\n");

// The core as Allegro writes it: a mechanical block in thou with no part number, 16.3 x 22.6 mm.
const EMP = [
  ".HEADER",
  'LIBRARY_FILE 3.0 "allegro_16.5" 2026/01/01.00:00:00 1',
  ".END_HEADER",
  ".MECHANICAL",
  '"EPS_B66285E" "" THOU 98.4',
  "0 -320.866 -444.882 0",
  "0 320.866 -444.882 0",
  "0 320.866 444.882 0",
  "0 -320.866 444.882 0",
  "0 -320.866 -444.882 0",
  ".END_MECHANICAL",
  ".MECHANICAL",
  '"HS_TO220" "HS-100" MM 12.5',
  "0 -6 -4 0",
  "0 6 -4 0",
  "0 6 4 0",
  "0 -6 4 0",
  "0 -6 -4 0",
  ".END_MECHANICAL",
  ".ELECTRICAL",
  '"0603" "10K" MM 0.45',
  "0 -0.8 -0.4 0",
  "0 0.8 -0.4 0",
  "0 0.8 0.4 0",
  "0 -0.8 0.4 0",
  "0 -0.8 -0.4 0",
  ".END_ELECTRICAL",
  "",
].join("\n");

// Each body as the pair states it: the outline about the placement (HS1 turned a quarter) and
// the library height.
const BODIES: Record<string, { minX: number; maxX: number; minY: number; maxY: number; height: number }> = {
  T1: { minX: 15 - 320.866 * THOU, maxX: 15 + 320.866 * THOU, minY: 20 - 444.882 * THOU, maxY: 20 + 444.882 * THOU, height: 98.4 * THOU },
  HS1: { minX: 41, maxX: 49, minY: 14, maxY: 26, height: 12.5 },
  R1: { minX: 29.2, maxX: 30.8, minY: 4.6, maxY: 5.4, height: 0.45 },
};

function imported(): PcbProject {
  return normalizePcbProject(buildIdfProjectFromTexts(EMN, EMP).project);
}

function expectBox(found: { minX: number; maxX: number; minY: number; maxY: number }, ref: string, what: string): void {
  for (const side of ["minX", "maxX", "minY", "maxY"] as const) {
    expect(Math.abs(found[side] - BODIES[ref][side]), `${what} ${ref} ${side}: ${found[side]}`).toBeLessThan(0.001);
  }
}

/** Where the views' placement rule puts a component's footprint, and how tall its body is. */
function modelBody(project: PcbProject, ref: string) {
  const instance = project.instances[ref];
  const part = project.parts[instance.partId];
  const points = footprintLoopsOf(part).flatMap((loop) =>
    loop.map((p) => {
      const o = localToBoardOffset(p.x, p.y, instance.rotation, instance.side, project.metadata.sourceFormat);
      return { x: instance.x + o.x, y: instance.y + o.y };
    }),
  );
  const height = resolveComponent3dPlacement(instance.side, componentHeightMm(instance, part), THICKNESS).heightMm;
  return { box: polygonExtent(points), height };
}

const readersMissing = !READERS_REQUIRED && !(hasTool("xmllint", ["--version"]) && hasTool("idf2vrml", ["-h"]));

describe("mechanical parts of an IDF pair", () => {
  it("get their library outline and height in the model, also with an empty part number", () => {
    const project = imported();
    expect(project.instances.T1.partId).toBe("::EPS_B66285E");
    for (const ref of Object.keys(BODIES)) {
      const body = modelBody(project, ref);
      expectBox(body.box, ref, "3D model");
      expect(body.height, ref).toBeCloseTo(BODIES[ref].height, 9);
    }
    // The STEP export sends the parts with their outlines and heights.
    const sent = JSON.parse(JSON.stringify(filterProjectForStepExport("all", project, { showActiveOnly: false, viewMode: "3d", sideFilter: "all" })));
    const core = sent.parts["::EPS_B66285E"];
    expect(core.heightMm).toBeCloseTo(98.4 * THOU, 9);
    const extent = boardOutlineExtent(core.geometry)!;
    expect([extent.maxX - extent.minX, extent.maxY - extent.minY].map((v) => Number(v.toFixed(4)))).toEqual([16.3, 22.6]);
  });

  it.skipIf(readersMissing)("keep them in the ECXML and the cleaned IDF, as xmllint, idf2vrml and our importer read them", async () => {
    const project = imported();
    await withTempFolder("tobrisk-mechanical-", async (folder) => {
      const board = exportCleanedEcxmlFromCanonicalProject({ project });
      const file = path.join(folder, board.filename);
      writeFileSync(file, await board.blob.text());
      // ECXML lengths are metres; a block's location is its corner.
      const field = (ref: string, name: string) => 1000 * Number(xmllintString(file, `//solid3dBlock[name='${ref}']/${name}`));
      for (const [ref, body] of Object.entries(BODIES)) {
        const x = field(ref, "location/x");
        const y = field(ref, "location/y");
        expectBox({ minX: x, minY: y, maxX: x + field(ref, "size/x"), maxY: y + field(ref, "size/y") }, ref, "ECXML");
        expect(field(ref, "size/z"), ref).toBeCloseTo(body.height, 6);
      }

      const idf = await exportIdfFromCanonicalProject({ project, sourceFileName: "psu.emn" });
      const zip = await JSZip.loadAsync(new Uint8Array(await idf.blob.arrayBuffer()));
      const files = new Map<string, string>();
      for (const name of Object.keys(zip.files)) files.set(name, await zip.file(name)!.async("string"));
      const run = runIdf2vrml(folder, files);
      expect(run.output.split("\n").filter((line) => line.trim() !== "" && !/: (Reading|Writing) file: '/.test(line))).toEqual([]);
      const refs = Object.keys(BODIES).sort(compareUtf8);
      const bodies = readVrmlBodies(run.wrl);
      expect(bodies).toHaveLength(refs.length);
      refs.forEach((ref, k) => {
        expectBox(polygonExtent(bodies[k]), ref, "idf2vrml");
        const zs = bodies[k].map((p) => p.z);
        expect(Math.max(...zs) - Math.min(...zs), ref).toBeCloseTo(BODIES[ref].height, 5);
      });

      const [emn, emp] = [...files.values()];
      const again = normalizePcbProject(buildIdfProjectFromTexts(emn, emp).project);
      for (const [ref, body] of Object.entries(BODIES)) {
        const reread = modelBody(again, ref);
        expectBox(reread.box, ref, "re-imported");
        expect(reread.height, ref).toBeCloseTo(body.height, 6);
      }
    });
  }, 60_000);

  it.skipIf(!READERS_REQUIRED && !existsSync(STEP_PROBE))("keep them in the STEP solids, as OpenCASCADE reads them", async () => {
    const project = imported();
    const solids = await withTempFolder("tobrisk-mechanical-step-", (folder) => readStepSolids(folder, project));
    for (const [ref, body] of Object.entries(BODIES)) {
      const solid = solids.find((s) => s.name === ref);
      expect(solid, ref).toBeDefined();
      const [minX, minY, minZ, maxX, maxY, maxZ] = solid!.box;
      expectBox({ minX, minY, maxX, maxY }, ref, "STEP");
      expect(maxZ - minZ, ref).toBeCloseTo(body.height, 5);
    }
  }, 60_000);
});
