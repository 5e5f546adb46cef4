// Every output puts a component's footprint where the 2D view draws it: the three ECXML
// documents (read by xmllint), the cleaned IDF (as KiCad's idf2vrml places the bodies), the
// STEP solid (as OpenCASCADE reads it back) and the 3D view's instance matrices (which the STL
// and OBJ files bake), on a small ODB++ board and on a real one.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import JSZip from "jszip";
import { describe, expect, it } from "vitest";

import { parseOdbPreview } from "@/import/odb/browser/preview";
import { buildProjectFromOdbPreview, fillPartShapesFromSizes } from "@/import/odb/flow/buildProject";
import { createDefaultPartThermal, createEmptyPcbProject } from "@/project/create";
import { normalizePcbProject } from "@/project/normalize";
import { localToBoardOffset } from "@/project/placement";
import type { ComponentInstance, GeoPoint, PcbProject } from "@/project/types";
import { footprintLoopsOf } from "@/project/geometry/footprintLoops";
import { polygonExtent } from "@/export/layerMap/raster";
import { Vector3 } from "three";

import { exportCleanedEcxmlFromCanonicalProject, exportEcxmlFromCanonicalProject, exportThermalPadEcxmlFromCanonicalProject } from "@/export/ecxml/writers";
import { buildIdfProjectFromTexts } from "@/import/idf/importFlow";

import { exportIdfFromCanonicalProject } from "@/export/idf/cleanedIdf";
import { TEST_TIM_MATERIAL, TEST_VIA_MATERIAL } from "@/export/testProject";
import {
  compareUtf8,
  extentCentre,
  hasTool,
  READERS_REQUIRED,
  readStepSolids,
  readVrmlBodies,
  runIdf2vrml,
  STEP_PROBE,
  withTempFolder,
  xmllintErrors,
  type PlanarPoint,
} from "@/export/testReaders";
import { fixturePath } from "@/testing/fixtures";

import { componentMatrix } from "./3d/ComponentInstances";

const FIXTURES = fixturePath();
const readersMissing = !READERS_REQUIRED && !(hasTool("xmllint", ["--version"]) && hasTool("idf2vrml", ["-h"]) && existsSync(STEP_PROBE));

type Centres = Map<string, PlanarPoint>;
/** Each check runs several outside readers; a loaded machine needs more than the default time. */
const READER_TIMEOUT_MS = 120_000;

/** Block centres by name in mm; the layout of a block is fixed, so one pattern reads them all. */
function ecxmlCentres(xml: string, prefix: string): Centres {
  const block =
    /<name>([^<]*)<\/name>\s*<active>true<\/active>\s*<location>\s*<x>([^<]+)<\/x>\s*<y>([^<]+)<\/y>[\s\S]*?<size>\s*<x>([^<]+)<\/x>\s*<y>([^<]+)<\/y>/g;
  const out: Centres = new Map();
  for (const [, name, x, y, sx, sy] of xml.matchAll(block)) {
    if (!name.startsWith(prefix)) continue;
    out.set(name.slice(prefix.length), { x: (Number(x) + Number(sx) / 2) * 1000, y: (Number(y) + Number(sy) / 2) * 1000 });
  }
  return out;
}

/** Where each output puts each component's footprint centre, read back by its own reader. */
async function centresInEveryOutput(project: PcbProject, folder: string): Promise<Record<string, Centres>> {
  const documents = {
    "whole-board ECXML": [exportCleanedEcxmlFromCanonicalProject({ project }), ""],
    "thermal-via ECXML": [exportEcxmlFromCanonicalProject({ project, material: TEST_VIA_MATERIAL }), "TVIA_"],
    "thermal-pad ECXML": [exportThermalPadEcxmlFromCanonicalProject({ project, material: TEST_TIM_MATERIAL }), "TPAD_"],
  } as const;
  const out: Record<string, Centres> = {};
  for (const [label, [result, prefix]] of Object.entries(documents)) {
    const file = path.join(folder, result.filename);
    const xml = await result.blob.text();
    writeFileSync(file, xml);
    expect(xmllintErrors(file), label).toBeNull();
    out[label] = ecxmlCentres(xml, prefix);
  }

  const idf = await exportIdfFromCanonicalProject({ project, sourceFileName: project.metadata.sourceFileName });
  const zip = await JSZip.loadAsync(new Uint8Array(await idf.blob.arrayBuffer()));
  const files = new Map<string, string>();
  for (const name of Object.keys(zip.files)) files.set(name, await zip.file(name)!.async("string"));
  const run = runIdf2vrml(folder, files);
  // idf2vrml says only which files it reads and writes: no warning of loop order or anything else.
  expect(run.output.split("\n").filter((line) => line.trim() !== "" && !/: (Reading|Writing) file: '/.test(line))).toEqual([]);
  expect(run.status).toBe(0);
  const bodies = readVrmlBodies(run.wrl);
  const refs = Object.values(project.instances)
    .filter((i) => i.active !== false)
    .map((i) => i.refDes)
    .sort(compareUtf8);
  expect(bodies).toHaveLength(refs.length);
  out["cleaned IDF"] = new Map(refs.map((ref, k) => [ref, extentCentre(bodies[k])]));

  const model: Centres = new Map();
  for (const instance of Object.values(project.instances)) {
    const part = project.parts[instance.partId];
    const matrix = componentMatrix({ instance, part }, project.board.thicknessMm, project.metadata.sourceFormat);
    const points = footprintLoopsOf(part).flatMap((loop) => loop.map((p) => new Vector3(p.x, p.y, 0).applyMatrix4(matrix)));
    model.set(instance.refDes, extentCentre(points));
  }
  out["3D model"] = model;

  const solids = readStepSolids(folder, project);
  out.STEP = new Map(solids.map((s) => [s.name, { x: (s.box[0] + s.box[3]) / 2, y: (s.box[1] + s.box[4]) / 2 }]));
  return out;
}

/** The 2D view's footprint centre: the extent of the loops it draws, placed by its rule. */
function viewCentre(project: PcbProject, instance: ComponentInstance, loops: readonly (readonly GeoPoint[])[]): PlanarPoint {
  const points = loops.flat().map((p) => {
    const o = localToBoardOffset(p.x, p.y, instance.rotation, instance.side, project.metadata.sourceFormat);
    return { x: instance.x + o.x, y: instance.y + o.y };
  });
  return extentCentre(points);
}

function expectNear(actual: PlanarPoint | undefined, expected: PlanarPoint, what: string): void {
  expect(actual, what).toBeDefined();
  const d = Math.hypot(actual!.x - expected.x, actual!.y - expected.y);
  expect(d, `${what}: (${actual!.x}, ${actual!.y}) against (${expected.x}, ${expected.y})`).toBeLessThan(0.001);
}

/** A 60 × 30 ODB++ board with one footprint, (1, 0) to (4, 2) in its own frame, placed twice. */
function offCentreOdbProject(placements: Pick<ComponentInstance, "refDes" | "x" | "y" | "rotation" | "side">[]): PcbProject {
  const project = createEmptyPcbProject();
  project.metadata = { sourceFormat: "odb", sourceFileName: "offset.tgz", units: "MM" };
  project.board.thicknessMm = 1.6;
  project.board.outlineLoops = [[{ id: 0, x: 0, y: 0 }, { id: 0, x: 60, y: 0 }, { id: 0, x: 60, y: 30 }, { id: 0, x: 0, y: 30 }]];
  project.parts["OFF"] = {
    partNumber: "OFF-1",
    packageType: "OFFSET_PKG",
    heightMm: 1,
    geometry: [[{ x: 1, y: 0 }, { x: 4, y: 0 }, { x: 4, y: 2 }, { x: 1, y: 2 }]],
    thermal: createDefaultPartThermal(),
  };
  for (const p of placements) project.instances[p.refDes] = { ...p, partId: "OFF", active: true, visible: true };
  return normalizePcbProject(project);
}

async function fixtureProject(): Promise<PcbProject> {
  const name = "altium-praxis.tgz";
  const preview = await parseOdbPreview(new File([readFileSync(path.join(FIXTURES, "odb", name))], name), { rotationMode: "auto" });
  const built = buildProjectFromOdbPreview(preview, "MM");
  fillPartShapesFromSizes(built, preview.components);
  built.metadata.sourceFileName = name;
  return normalizePcbProject(built);
}

/** The board extent of a part's loops placed at an instance, by the project's placement rule. */
function placedExtent(project: PcbProject, instance: ComponentInstance, loops: readonly (readonly GeoPoint[])[]) {
  return polygonExtent(
    loops.flat().map((p) => {
      const o = localToBoardOffset(p.x, p.y, instance.rotation, instance.side, project.metadata.sourceFormat);
      return { x: instance.x + o.x, y: instance.y + o.y };
    }),
  );
}

function expectSameExtent(actual: ReturnType<typeof polygonExtent>, expected: ReturnType<typeof polygonExtent>, what: string): void {
  for (const side of ["minX", "minY", "maxX", "maxY"] as const) {
    expect(Math.abs(actual[side] - expected[side]), `${what}: ${side} ${actual[side]} against ${expected[side]}`).toBeLessThan(0.001);
  }
}

describe.skipIf(readersMissing)("footprint placement in every output", () => {
  // ODB++ turns a top-side part clockwise; a bottom-side part is mirrored in x and then turned
  // counter-clockwise. The footprint's centre (2.5, 1) lands 1 mm right and 2.5 mm down of a
  // top placement at 90°, 1 mm left and 2.5 mm down of a bottom one.
  it.each([
    { side: "TOP" as const, at: { x: 20, y: 10 }, centre: { x: 21, y: 7.5 } },
    { side: "BOTTOM" as const, at: { x: 40, y: 10 }, centre: { x: 39, y: 7.5 } },
  ])("puts an off-centre footprint at 90° on $side where the view draws it", async ({ side, at, centre }) => {
    const project = offCentreOdbProject([{ refDes: "U1", ...at, rotation: 90, side }]);
    expectNear(viewCentre(project, project.instances.U1, footprintLoopsOf(project.parts.OFF)), centre, "2D view");
    const outputs = await withTempFolder("tobrisk-placement-", (folder) => centresInEveryOutput(project, folder));
    for (const [output, centres] of Object.entries(outputs)) expectNear(centres.get("U1"), centre, output);
  }, READER_TIMEOUT_MS);

  it("agrees on every active component of the Altium ODB++ fixture", async () => {
    const project = await fixtureProject();
    const active = Object.values(project.instances).filter((i) => i.active !== false);
    expect(active.length).toBeGreaterThan(300);

    const outputs = await withTempFolder("tobrisk-placement-", (folder) => centresInEveryOutput(project, folder));
    const off: string[] = [];
    for (const instance of active) {
      const part = project.parts[instance.partId];
      const drawn = footprintLoopsOf(part);
      // Every output covers every island: STEP with a body per island, the cleaned IDF with one
      // loop around them all.
      const expected: Record<string, PlanarPoint> = {
        "whole-board ECXML": viewCentre(project, instance, drawn),
        "thermal-via ECXML": viewCentre(project, instance, drawn),
        "thermal-pad ECXML": viewCentre(project, instance, drawn),
        "3D model": viewCentre(project, instance, drawn),
        "cleaned IDF": viewCentre(project, instance, drawn),
        STEP: viewCentre(project, instance, drawn),
      };
      for (const [output, centre] of Object.entries(expected)) {
        const found = outputs[output].get(instance.refDes);
        const d = found ? Math.hypot(found.x - centre.x, found.y - centre.y) : Infinity;
        if (!(d < 0.001)) off.push(`${instance.refDes} in ${output}: ${found ? `${d.toFixed(4)} mm away` : "missing"}`);
      }
    }
    expect(off).toEqual([]);
  }, READER_TIMEOUT_MS);

  // HEADER_2X2 is drawn as two 5.08 × 2.54 mm islands 8 µm apart.
  it("covers both islands of P1, P2 and P10 in the cleaned IDF as idf2vrml reads it, and in its re-import", async () => {
    const project = await fixtureProject();
    const refs = ["P1", "P2", "P10"];
    const idf = await exportIdfFromCanonicalProject({ project, sourceFileName: project.metadata.sourceFileName });
    const zip = await JSZip.loadAsync(new Uint8Array(await idf.blob.arrayBuffer()));
    const files = new Map<string, string>();
    for (const name of Object.keys(zip.files)) files.set(name, await zip.file(name)!.async("string"));
    const run = await withTempFolder("tobrisk-islands-", (folder) => runIdf2vrml(folder, files));
    const bodies = readVrmlBodies(run.wrl);
    const order = Object.values(project.instances)
      .filter((i) => i.active !== false)
      .map((i) => i.refDes)
      .sort(compareUtf8);
    const [emn, emp] = [...files.values()];
    const reread = buildIdfProjectFromTexts(emn, emp).project;
    for (const ref of refs) {
      const instance = project.instances[ref];
      const part = project.parts[instance.partId];
      expect(part.packageType).toBe("HEADER_2X2");
      expect(footprintLoopsOf(part).length).toBeGreaterThan(1);
      const footprint = placedExtent(project, instance, footprintLoopsOf(part));
      expect(footprint.maxX - footprint.minX + footprint.maxY - footprint.minY).toBeCloseTo(5.08 + 5.088, 3);
      expectSameExtent(polygonExtent(bodies[order.indexOf(ref)]), footprint, `${ref} in idf2vrml`);
      const again = reread.instances[ref];
      expectSameExtent(placedExtent(reread, again, footprintLoopsOf(reread.parts[again.partId])), footprint, `${ref} re-imported`);
    }
  }, READER_TIMEOUT_MS);
});
