// The import, the layer material map and the re-packed ODB++ read one job the same way: the
// same board step, the same matrix layers; and what the re-pack writes, our importer reads back.
import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

import { entryText, readArchive, type ArchiveEntry } from "@/import/archive";
import { odbArchive, SMALL_BOARD } from "@/import/odb/__fixtures__/archive";
import { TWO_STEP_JOB } from "@/import/odb/__fixtures__/twoSteps";
import { parseOdbPreview } from "@/import/odb/browser/preview";
import { buildProjectFromOdbPreview } from "@/import/odb/flow/buildProject";
import { parseBrevixText, serializeBrevixSnapshot } from "@/project/brevix";
import { normalizePcbProject } from "@/project/normalize";
import type { PcbProject } from "@/project/types";
import { fixturePath } from "@/testing/fixtures";

import { exportMaterialMapFromCanonicalProject } from "../layerMap/materialMap";
import { exportOdbFromArchive } from "./odbExport";

async function importJob(file: File): Promise<PcbProject> {
  const result = await parseOdbPreview(file, { rotationMode: "raw" });
  const unit = result.debug.detectedUnit === "MM" || result.debug.detectedUnit === "INCH" ? result.debug.detectedUnit : undefined;
  return buildProjectFromOdbPreview(result, unit);
}

async function entriesOfBlob(blob: Blob, name: string): Promise<ArchiveEntry[]> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  return readArchive({ name, arrayBuffer: async () => bytes.buffer });
}

/** The layer map's table rows by layer: coverage ratio and source. */
async function layerMapRows(project: PcbProject, file: File): Promise<Map<string, { ratio: number; source: string }>> {
  const map = await exportMaterialMapFromCanonicalProject({ project, odbFile: file });
  const table = entryText((await entriesOfBlob(map.blob, "map.zip")).find((e) => e.path === "layer_map.csv")!);
  return new Map(
    table
      .split("\n")
      .slice(1)
      .map((row) => row.split(","))
      .map((f) => [f[0], { ratio: Number(f[8]), source: f[9] }]),
  );
}

/** The project as saved to a project file before the board's step was stored, and opened again. */
function savedWithoutStep(project: PcbProject): PcbProject {
  const document = JSON.parse(serializeBrevixSnapshot(normalizePcbProject(project)));
  delete document.project.metadata.odbStep;
  return normalizePcbProject(parseBrevixText(JSON.stringify(document)).project);
}

/** The project's stack-up with a thickness on every layer, as the stack-up editor sets them. */
function withThicknesses(project: PcbProject): PcbProject {
  const stackup = project.board.stackup!;
  return { ...project, board: { ...project.board, stackup: { ...stackup, layers: stackup.layers.map((l, i) => ({ ...l, thickness: (i + 1) / 10 })) } } };
}

async function repack(project: PcbProject, file: File) {
  return exportOdbFromArchive(file, {
    exportMode: "thermal-layers",
    activeRefDes: Object.values(project.instances)
      .filter((i) => i.active)
      .map((i) => i.refDes),
    stackup: project.board.stackup,
    step: project.metadata.odbStep,
    lookUpParts: async () => [],
  });
}

/** The re-packed archive read back: its members, and the stack-up our importer finds in it. */
async function readBack(result: Awaited<ReturnType<typeof repack>>) {
  const entries = await entriesOfBlob(result.blob, result.filename);
  const bytes = new Uint8Array(await result.blob.arrayBuffer());
  const preview = await parseOdbPreview(new File([bytes], result.filename), { rotationMode: "raw" });
  return { entries, stackup: preview.stackup };
}

describe("one reading of a job with two boards, pcb_a and PCB_B", () => {
  const HOLE = Math.PI * 1.5 ** 2;
  const BOARD = 200 - HOLE;

  it("is imported from pcb_a, which the board keeps, with the layers the matrix declares", async () => {
    const project = await importJob(await odbArchive(TWO_STEP_JOB, "two.tgz"));
    expect(project.metadata.odbStep).toBe("pcb_a");
    expect(Object.keys(project.instances)).toEqual(["R1", "R2"]);
    expect(project.board.drilledHoles.map((h) => [h.x, h.y, h.dia, h.type])).toEqual([[5, 5, 3, "MTG"]]);
    expect(project.board.stackup!.layers.map((l) => `${l.name}:${l.type}`)).toEqual(["top:signal", "gnd:power", "bottom:signal"]);
    // The step travels with the board through a project file.
    const reopened = parseBrevixText(serializeBrevixSnapshot(normalizePcbProject(project))).project;
    expect(reopened.metadata.odbStep).toBe("pcb_a");
  });

  it.each([
    ["as imported", (p: PcbProject) => p],
    ["from a project file saved before the step was stored", savedWithoutStep],
  ])("draws pcb_a's layers in the layer map, %s", async (_, open) => {
    const file = await odbArchive(TWO_STEP_JOB, "two.tgz");
    const rows = await layerMapRows(open(await importJob(file)), file);
    // Copper on the left half of the board, less the hole.
    expect(rows.get("top")!.ratio).toBeCloseTo((100 - HOLE) / BOARD, 2);
    // A negative plane: everywhere but its one 2 mm clearance (and the hole).
    expect(rows.get("gnd")!.ratio).toBeCloseTo((BOARD - Math.PI) / BOARD, 2);
    expect([rows.get("top")!.source, rows.get("gnd")!.source]).toEqual(["odb_geometry", "odb_geometry"]);
  });

  it("draws the stored step in the layer map, never choosing one of its own", async () => {
    const file = await odbArchive(TWO_STEP_JOB, "two.tgz");
    const project = await importJob(file);
    project.metadata.odbStep = "PCB_B";
    // PCB_B's top layer is copper all over.
    expect((await layerMapRows(project, file)).get("top")!.ratio).toBeCloseTo(1, 3);
  });

  it.each([
    ["as imported", (p: PcbProject) => p],
    ["from a project file saved before the step was stored", savedWithoutStep],
  ])("re-packs pcb_a's components and the matrix's drill layer, %s", async (_, open) => {
    const file = await odbArchive(TWO_STEP_JOB, "two.tgz");
    const project = withThicknesses(open(await importJob(file)));
    project.instances.R2.active = false;
    const result = await repack(project, file);
    expect(result).toMatchObject({ cmpCount: 2, keptCmpCount: 1 });
    const { entries, stackup } = await readBack(result);
    const text = (p: string) => entryText(entries.find((e) => e.path === p)!);
    expect(text("job/steps/pcb_a/layers/comp_+_top/components")).toContain("R1 RES_0603");
    expect(text("job/steps/pcb_a/layers/comp_+_top/components")).not.toContain("R2");
    // The other board is not this project's: its records stay as they were.
    expect(text("job/steps/PCB_B/layers/comp_+_top/components")).toBe(TWO_STEP_JOB["job/steps/PCB_B/layers/comp_+_top/components"]);
    expect(entries.map((e) => e.path)).toEqual(expect.arrayContaining(["job/steps/pcb_a/layers/holes/tools", "job/steps/pcb_a/layers/holes/features"]));
    expect(entries.map((e) => e.path).filter((p) => !p.startsWith("job/"))).toEqual([]);
    expect(stackup!.layers.map((l) => [l.name, l.thickness])).toEqual([["top", 0.1], ["gnd", 0.2], ["bottom", expect.closeTo(0.3, 9)]]);
  });
});

describe("the re-packed stack-up", () => {
  it.each(["altium-praxis.tgz", "altium-praxis.zip"])("of %s sits in the job folder, where our importer reads it back", async (name) => {
    const file = new File([readFileSync(path.join(fixturePath(), "odb", name))], name);
    const project = withThicknesses(await importJob(file));
    const { entries, stackup } = await readBack(await repack(project, file));
    expect(entries.map((e) => e.path).filter((p) => /stackup$/.test(p))).toEqual(["odb/misc/stackup"]);
    expect(entries.map((e) => e.path).filter((p) => !p.startsWith("odb/"))).toEqual([]);
    expect(stackup!.source).toBe("merged");
    expect(stackup!.layers.map((l) => [l.name, l.thickness])).toEqual(project.board.stackup!.layers.map((l) => [l.name, expect.closeTo(l.thickness!, 9)]));
  });

  it("of a job at the archive's root sits in the root's misc/", async () => {
    const files = Object.fromEntries(Object.entries(SMALL_BOARD).map(([p, t]) => [p.replace(/^odb\//, ""), t]));
    const file = await odbArchive(files, "root.zip");
    const project = withThicknesses(await importJob(file));
    const { entries, stackup } = await readBack(await repack(project, file));
    expect(entries.map((e) => e.path).filter((p) => /stackup$/.test(p))).toEqual(["misc/stackup"]);
    expect(stackup!.layers.map((l) => l.thickness)).toEqual([0.1, 0.2, expect.closeTo(0.3, 9)]);
  });
});
