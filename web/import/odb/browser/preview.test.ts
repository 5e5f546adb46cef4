import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { odbArchive, SMALL_BOARD } from "../__fixtures__/archive";
import { remapRotationCw, resolveRotationMode } from "../domain/rotation";
import { parseOdbPreview } from "./preview";
import { scoreStepName, selectMainStep } from "./steps";

const fixtures = process.env.TOBRISK_FIXTURES ?? path.resolve(import.meta.dirname, "../../../../../shared/fixtures");

describe("the real layout-tool archive", () => {
  it.each(["altium-praxis.tgz", "altium-praxis.zip"])("previews %s with 303 components and a 152.4 x 79.5 mm outline", async (name) => {
    const file = new File([readFileSync(path.join(fixtures, "odb", name))], name);
    const r = await parseOdbPreview(file, { rotationMode: "raw" });
    expect(r.count).toBe(303);
    expect(r.components.filter((c) => c.side === "TOP")).toHaveLength(302);
    expect(r.pcbStats.width).toBeCloseTo(152.4, 3);
    expect(r.pcbStats.height).toBeCloseTo(79.5, 3);
    expect(r.pcbStats.thickness).toBeCloseTo(1.2728, 4);
    expect(r.debug.diagnostics.errorCount).toBe(0);
    expect(r.debug).toMatchObject({ sourceStep: "pcb", detectedUnit: "MM", rotationDecision: "manual:raw" });
  });
});

describe("parseOdbPreview", () => {
  it("gives an empty archive its six issues in order", async () => {
    const r = await parseOdbPreview(await odbArchive({}, "empty.zip"));
    expect(r.debug.diagnostics.issues.map((i) => i.code)).toEqual([
      "ARCHIVE_EMPTY", "STACKUP_MISSING", "PLACEMENT_FILES_MISSING", "DRILL_HOLES_MISSING", "BOARD_OUTLINE_MISSING", "COMPONENTS_EMPTY",
    ]);
    expect(r.debug.diagnostics).toMatchObject({ total: 6, errorCount: 3, warningCount: 3 });
    expect(r.debug.rotationDecision).toBe("auto:default->raw");
    expect(r.pcbStats).toEqual({ width: 0, height: 0, thickness: 0 });
  });

  it("reads a small board under a top-level job folder, with its stages", async () => {
    const files = Object.fromEntries(Object.entries(SMALL_BOARD).map(([p, t]) => [`exports/job_1/${p}`, t]));
    const stages: string[] = [];
    const r = await parseOdbPreview(await odbArchive(files), { onStage: (s, m) => stages.push(`${s}: ${m}`) });
    expect(r.debug.diagnostics.issues).toEqual([]);
    expect(r.components.map((c) => [c.refDes, c.side, c.partNumber, c.packageType])).toEqual([
      ["R1", "TOP", "RC0603FR-0710KL", "RES_0603"],
      ["U1", "TOP", "QFN32", "QFN32"],
      ["C1", "BOTTOM", "CAP_0402", "CAP_0402"],
      ["C2", "BOTTOM", "CAP_0402", "CAP_0402"],
    ]);
    expect(r.components[0]).toMatchObject({ height: 0.5, sizeX: 1.6, sizeY: 0.8 });
    expect(r.components[1]).toMatchObject({ sizeX: 5, sizeY: 5, rotation: 90 });
    expect(r.components[2]).toMatchObject({ sizeX: 1, sizeY: 0.5 });
    expect(r.pcbStats).toEqual({ width: 50, height: 30, thickness: 1.6 });
    expect(r.drilledHoles.map((h) => [h.x, h.y, h.dia, h.type])).toEqual([[5, 5, 3.2, "MTG"], [45, 25, 3.2, "MTG"]]);
    expect(r.stackup!.layers.map((l) => l.name)).toEqual(["TOP", "CORE", "BOTTOM"]);
    expect(r.debug).toMatchObject({ sourceApp: "Hand Made 1.0", sourceStep: "pcb", placementCandidateCount: 3, extractedThickness: 1.6 });
    expect(stages).toContain("drill-filtered: Kept 2 mechanical holes, ignored 1 via/pin holes.");
    expect(stages).toContain("parsed-components: Parsed 2 placement files and 4 components.");
    expect(stages).not.toContainEqual(expect.stringMatching(/^step-selected/));
  });

  it("reads members packed by the compress tool (.Z) as their plain files", async () => {
    const packed = readFileSync(path.join(import.meta.dirname, "../__fixtures__/compressed-members.tgz"));
    const r = await parseOdbPreview(new File([packed], "packed.tgz"));
    // The fixture is SMALL_BOARD packed by `tar --sort=name`, its text members compressed.
    const sorted = Object.fromEntries(Object.entries(SMALL_BOARD).sort(([a], [b]) => (a < b ? -1 : 1)));
    const plain = await parseOdbPreview(await odbArchive(sorted));
    expect(r.debug.diagnostics.issues).toEqual([]);
    expect(r.components).toEqual(plain.components);
    expect([r.pcbStats, r.boardOutline, r.stackup, r.drilledHoles]).toEqual([plain.pcbStats, plain.boardOutline, plain.stackup, plain.drilledHoles]);
  });

  it("reads inch files without misc/info, outlined by arcs, and keeps the panel step out", async () => {
    const r = await parseOdbPreview(
      await odbArchive({
        "odb/steps/board/profile": "UNITS=INCH\nOB 0 0 I\nOC 0 0 1 0 Y\nOE\n",
        "odb/steps/board/layers/comp_+_top/components": "UNITS=INCH\nCMP 0 1 0.5 0 N R1 RES\n",
        "odb/steps/panel/layers/comp_+_top/components": "UNITS=MM\nCMP 0 1 1 0 N X1 RES\n",
      }, "job.tar.gz"),
    );
    expect(r.debug.detectedUnit).toBe("INCH");
    expect(r.components.map((c) => [c.refDes, c.x, c.y])).toEqual([["R1", 25.4, 12.7]]);
    expect(r.pcbStats.width).toBeCloseTo(50.8, 6);
    expect(r.pcbStats.height).toBeCloseTo(50.8, 6);
    expect(r.debug.sourceApp).toBeUndefined();
    expect(r.debug.diagnostics.issues.map((i) => i.code)).toEqual(["STACKUP_MISSING", "DRILL_HOLES_MISSING"]);
  });

  it("raises PLACEMENT_PARSE_EMPTY for candidates without records, and fails on an unsupported name", async () => {
    const r = await parseOdbPreview(await odbArchive({ "odb/steps/pcb/eda/data": "UNITS=MM\n# nothing\n" }));
    expect(r.debug.diagnostics.issues.map((i) => i.code)).toContain("PLACEMENT_PARSE_EMPTY");
    await expect(parseOdbPreview(new File(["x"], "job.rar"))).rejects.toThrow("Unsupported archive format: job.rar");
  });

  it("reads a KiCad job's fabrication outlines as component shapes", async () => {
    const r = await parseOdbPreview(
      await odbArchive({
        "odb/misc/info": "SAVE_APP = KiCad EDA 8.0\n",
        "odb/steps/pcb/eda/data": "UNITS=MM\n# PKG 0\nPKG R 1 -1 -1 1 1\n",
        "odb/steps/pcb/layers/comp_+_top/components": "UNITS=MM\nCMP 0 10 10 90 N R1 R\n",
        "odb/steps/pcb/layers/f.fab/features": "UNITS=MM\nL 9.6 9.2 10.4 9.2 r1\nL 10.4 9.2 10.4 10.8 r1\nL 10.4 10.8 9.6 10.8 r1\nL 9.6 10.8 9.6 9.2 r1\n",
      }),
    );
    expect(r.components[0].sizeX).toBeCloseTo(1.6, 9);
    expect(r.components[0].sizeY).toBeCloseTo(0.8, 9);
  });
});

describe("steps and rotation", () => {
  it.each([
    [["panel", "pcb"], "pcb"],
    [["main", "pcb"], "main"],
    [["unit2", "unit1"], "unit1"],
    [["pcb"], "pcb"],
    [[], undefined],
  ])("chooses the main step of %j", (names, step) => expect(selectMainStep(names)).toBe(step));

  it("scores steps as the job names them", () => {
    expect(scoreStepName("panel")).toBeCloseTo(-199.95, 9);
    expect(scoreStepName("pcb")).toBeCloseTo(60.03, 9);
    expect(scoreStepName("main")).toBeCloseTo(120.04, 9);
  });

  it.each([
    [90, 270],
    [0, 0],
    [360, 0],
    [-90, 90],
    [NaN, 0],
  ])("remaps %d to %d under the clockwise mode", (a, b) => expect(remapRotationCw(a)).toBe(b));

  it.each([
    ["raw", undefined, "manual:raw"],
    ["cw", undefined, "manual:cw"],
    ["auto", "Xpedition Layout 2.10", "auto:layout->raw"],
    ["auto", "FabLink XE", "auto:fablink->raw"],
    ["auto", undefined, "auto:default->raw"],
  ] as const)("resolves %s with %s as %s", (mode, app, decision) => expect(resolveRotationMode(mode, app).decision).toBe(decision));
});
