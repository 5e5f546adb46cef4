import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { odbArchive, SMALL_BOARD } from "../__fixtures__/archive";
import type { OdbPreviewResult } from "../domain/diagnostics";
import { remapRotationCw, resolveRotationMode } from "../domain/rotation";
import { readArchive } from "@/import/archive";
import { matrixDrillLayers, parseOdbDrillHoles } from "../readers/drill";
import { parseOdbPreview } from "./preview";
import { scoreStepName, selectMainStep } from "./steps";
import { fixturePath } from "../../../testing/fixtures";

const fixtures = fixturePath();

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
    // The four corner mounting holes: 3 mm plated holes the tool writes as vias.
    expect(r.drilledHoles.map((h) => [h.x, h.y, h.dia, h.plating, h.type])).toEqual(
      [[3.125, 3.125], [3.125, 76.375], [149.275, 3.125], [149.275, 76.375]].map(([x, y]) => [
        expect.closeTo(x, 3), expect.closeTo(y, 3), expect.closeTo(3, 5), "PTH", "MTG",
      ]),
    );
    expect(r.debug.diagnostics.issues.map((i) => i.code)).not.toContain("DRILL_HOLES_MISSING");
  });

  it("ties every pad of the fixture's drill layer to a tool of its micron tool table", async () => {
    const entries = await readArchive(new File([readFileSync(path.join(fixtures, "odb", "altium-praxis.tgz"))], "altium-praxis.tgz"));
    const all = parseOdbDrillHoles(entries, "pcb", { mechanicalOnly: false, drillLayers: matrixDrillLayers(entries) });
    expect(all.totalParsed).toBe(639);
    const sizes = [...new Set(all.holes.map((h) => h.dia.toFixed(3)))].sort((a, b) => Number(a) - Number(b));
    expect(sizes).toEqual(["0.400", "0.711", "0.762", "0.900", "1.020", "1.800", "3.000", "3.251"]);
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

  it("tells a member skipped for its name and a zip count that disagrees as coded warnings, and says whether a job is there", async () => {
    const zip = new Uint8Array(await (await odbArchive({ ...SMALL_BOARD, "odb/misc/a_b": "x" }, "job.zip")).arrayBuffer());
    // The name "odb/misc/a_b" gets a line feed where its "_" is, in both of its records.
    for (let at = zip.indexOf(0x5f); at >= 0; at = zip.indexOf(0x5f, at + 1)) if (zip[at - 1] === 0x61 && zip[at + 1] === 0x62) zip[at] = 0x0a;
    new DataView(zip.buffer).setUint16(zip.length - 12, 1, true);
    const r = await parseOdbPreview(new File([zip], "job.zip"));
    expect(r.count).toBe(4);
    expect(r.debug.diagnostics.issues.filter((i) => i.code.startsWith("ARCHIVE_")).map((i) => [i.code, i.level])).toEqual([
      ["ARCHIVE_COUNT_MISMATCH", "warning"],
      ["ARCHIVE_MEMBER_SKIPPED", "warning"],
    ]);
    expect(r.debug.holdsJob).toBe(true);
    expect((await parseOdbPreview(await odbArchive({ "notes.txt": "x" }))).debug.holdsJob).toBe(false);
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

const matrixLayer = (row: number, type: string, name: string) => `LAYER {\nROW=${row}\nCONTEXT=BOARD\nTYPE=${type}\nNAME=${name}\n}\n`;
const PLACED = { "odb/steps/pcb/layers/comp_+_top/components": "UNITS=MM\nCMP 0 1 1 0 N R1 RES\n" };
const codes = (r: OdbPreviewResult) => r.debug.diagnostics.issues.map((i) => i.code);

// Small archives that once held the worker for seconds or failed it; each row says what comes
// back. None may take more than a moment (the benchmark, not this table, times them).
describe("crafted archives", () => {
  it.each<{ name: string; files: Record<string, string>; check: (r: OdbPreviewResult) => void }>([
    {
      name: "a layer attribute list of 100,000 blank lines",
      files: { ...PLACED, "odb/matrix/matrix": matrixLayer(1, "SIGNAL", "top"), "odb/steps/pcb/layers/top/attrlist": `UNITS=MM${"\n".repeat(100_000)}.layer_thickness=0.1\n` },
      check: (r) => expect(r.stackup!.layers[0].thickness).toBe(0.1),
    },
    {
      name: "a matrix of 20,000 unclosed LAYER blocks",
      files: { ...PLACED, "odb/matrix/matrix": "LAYER {\nCONTEXT=BOARD\nTYPE=DRILL\nNAME=D1\n".repeat(20_000) },
      check: (r) => expect([r.stackup!.layers, codes(r)]).toEqual([[], ["DRILL_HOLES_MISSING", "BOARD_OUTLINE_MISSING"]]),
    },
    {
      name: "a stack-up text of 20,000 lines over 20,000 matrix layers",
      files: {
        ...PLACED,
        "odb/matrix/matrix": Array.from({ length: 20_000 }, (_, i) => matrixLayer(i + 1, "SIGNAL", `L${i + 1}`)).join(""),
        "odb/misc/stackup": "thickness=0.01\n".repeat(20_000),
      },
      check: (r) => expect(r.stackup!.totalThickness).toBeCloseTo(200, 6),
    },
    {
      name: "a footprint name of 20,000 digits",
      files: { "odb/steps/pcb/layers/comp_+_top/components": `UNITS=MM\nCMP 0 1 1 0 N R1 RES\nPRP PACKAGE_NAME ${"1".repeat(20_000)}x\n` },
      check: (r) => expect(r.components[0].sizeX).toBeUndefined(),
    },
    {
      name: "a short record and a toeprint whose numbers run 20,000 digits into a word",
      files: { "odb/steps/pcb/layers/comp_+_top/components": `UNITS=MM\nC ${"1".repeat(20_000)}x RES 1 2 0 T\nTOP 0 ${"1".repeat(20_000)}x 2 0 N 1 0 1\n` },
      check: (r) => expect(r.components.map((c) => [c.refDes.length, c.x, c.y, c.geometry])).toEqual([[20_001, 1, 2, null]]),
    },
    {
      name: "a board thickness of 20,000 digits run into a word",
      files: { ...PLACED, "odb/misc/attrlist": `UNITS=MM\nPCB_THICKNESS=${"1".repeat(20_000)}x\n` },
      check: (r) => expect(r.debug.extractedThickness).toBeNull(),
    },
    {
      name: "a drill pad whose attribute part repeats .drill 20,000 times",
      files: {
        ...PLACED,
        "odb/steps/pcb/layers/drill/tools": "UNITS=MM\nTOOLS {\nNUM=1\nTYPE=NON_PLATED\nFINISH_SIZE=1200\n}\n",
        "odb/steps/pcb/layers/drill/features": `UNITS=MM\n$0 r${"1".repeat(20_000)}x\nP 2 3 0 P 1 0 ;${".drill".repeat(20_000)}\n`,
      },
      check: (r) => expect(r.drilledHoles.map((h) => [h.x, h.y, h.dia, h.type])).toEqual([[2, 3, 1.2, "MTG"]]),
    },
    {
      name: "a drill layer the matrix declares as HOLES, its features before the matrix",
      files: {
        ...PLACED,
        "odb/steps/pcb/layers/holes/features": "UNITS=MM\nP 5 5 0 P 1 0\n",
        "odb/steps/pcb/layers/holes/tools": "UNITS=MM\nTOOLS {\nNUM=1\nTYPE=NON_PLATED\nFINISH_SIZE=3200.5\n}\n",
        "odb/matrix/matrix": matrixLayer(1, "SIGNAL", "top") + matrixLayer(2, "DRILL", "HOLES"),
      },
      check: (r) => {
        expect(r.drilledHoles.map((h) => [h.x, h.y, h.dia])).toEqual([[5, 5, 3.2005]]);
        expect(codes(r)).not.toContain("DRILL_HOLES_MISSING");
      },
    },
    {
      name: "a profile of 150,000 rectangles",
      files: { ...PLACED, "odb/steps/pcb/profile": `UNITS=MM\n${"RC 0 0 2 1\n".repeat(150_000)}` },
      check: (r) => expect([r.boardOutline.length, r.pcbStats.width, r.pcbStats.height]).toEqual([150_000, 2, 1]),
    },
    {
      name: "a component with 150,000 toeprints",
      files: { "odb/steps/pcb/layers/comp_+_top/components": `UNITS=MM\nCMP 0 1 1 0 N R1 RES\n${"TOP 0 0 1 0 N 1 0 1\nTOP 1 2 1 0 N 1 0 1\n".repeat(75_000)}` },
      check: (r) => expect(r.components[0].geometry![0].map((p) => [p.x, p.y])).toEqual([[-1.4, -0.5], [1.4, -0.5], [1.4, 0.5], [-1.4, 0.5]].map(([x, y]) => [expect.closeTo(x, 9), expect.closeTo(y, 9)])),
    },
    {
      // Each point is finite, the span between them is not; past a kilometre, none is kept.
      name: "a profile whose points span more than a double holds",
      files: { ...PLACED, "odb/steps/pcb/profile": "UNITS=MM\nOB -1e308 0 I\nOS 1e308 0\nOS 1e308 30\nOS -1e308 30\nOE\n" },
      check: (r) => {
        expect([r.boardOutline.length, r.pcbStats.width, r.pcbStats.height]).toEqual([0, 0, 0]);
        expect(r.debug.diagnostics.issues.map((i) => i.code)).toContain("VALUE_NOT_FINITE");
      },
    },
    {
      name: "an inch job with a component at 1e308",
      files: { "odb/steps/pcb/layers/comp_+_top/components": "UNITS=INCH\nCMP 0 1e308 1 0 N CON13 P\nCMP 0 1 1 0 N R1 P\n" },
      check: (r) => {
        expect(r.components.map((c) => c.refDes)).toEqual(["R1"]);
        expect(r.debug.diagnostics.issues.find((i) => i.code === "VALUE_NOT_FINITE")!.message).toBe(
          "Component CON13 was dropped: its position is not a finite number within 1 km (1,000,000 mm).",
        );
      },
    },
    {
      name: "a profile point 2 km out among real ones",
      files: { ...PLACED, "odb/steps/pcb/profile": "UNITS=MM\nOB 0 0 I\nOS 50 0\nOS 2000000 15\nOS 50 30\nOS 0 30\nOE\n" },
      check: (r) => {
        expect([r.boardOutline[0].length, r.pcbStats.width, r.pcbStats.height]).toEqual([4, 50, 30]);
        expect(r.debug.diagnostics.issues.map((i) => i.message)).toContain(
          "1 outline point(s) of odb/steps/pcb/profile were dropped: not finite numbers within 1 km (1,000,000 mm).",
        );
      },
    },
    // A number the reader cannot read (a decimal comma, an overflow) must not let the record's
    // toeprints become a component named after its package at its first pin.
    ...[
      ["a decimal comma", "CMP 0 12,5 10,25 90 N R1 RES0603", "12,5 10,25"],
      ["an overflowing number", "CMP 0 1e400 10 90 N R1 RES0603", "1e400 10"],
      ["NaN", "CMP 0 NaN 10 90 N R1 RES0603", "NaN 10"],
    ].map(([what, cmp, numbers]) => ({
      name: `a CMP record with ${what}: reported by name and line, its pins building nothing`,
      files: {
        "odb/steps/pcb/layers/comp_+_top/components": `UNITS=MM\n${cmp}\nPRP PART_NUMBER 'X'\nTOP 0 12.3 10.1 0 N 1 0 1\nTOP 1 12.7 10.1 0 N 1 0 1\nCMP 1 20 20 0 N C1 CAP\nTOP 0 20 20 0 N 1 0 1\n`,
      },
      check: (r: Awaited<ReturnType<typeof parseOdbPreview>>) => {
        expect(r.components.map((c) => c.refDes)).toEqual(["C1"]);
        const issue = r.debug.diagnostics.issues.find((i) => i.code === "RECORD_UNREADABLE");
        expect(issue).toEqual({ level: "error", code: "RECORD_UNREADABLE", message: `Component R1 on line 2 was dropped: its numbers (${numbers}) cannot be read.` });
        expect(r.debug.diagnostics.errorCount).toBe(1);
      },
    })),
    {
      // The only 3.2 mm tool is dropped, so the pads that name it by symbol size are no holes.
      name: "a drill tool and a package 2 km wide",
      files: {
        ...SMALL_BOARD,
        "odb/steps/pcb/layers/drill/tools": "UNITS=MM\nTOOLS {\nNUM=1\nTYPE=NON_PLATED\nFINISH_SIZE=2000000000\n}\nTOOLS {\nNUM=2\nTYPE=VIA\nFINISH_SIZE=300\n}\n",
        "odb/steps/pcb/eda/data": "UNITS=MM\n# PKG 0\nPKG RES_0603 1.6 -2000000 -0.4 0.8 0.4\nRC -0.8 -0.4 2000000 0.8\n",
      },
      check: (r) => {
        expect(r.drilledHoles).toEqual([]);
        const r1 = r.components.find((c) => c.refDes === "R1")!;
        expect([r1.sizeX, r1.sizeY]).toEqual([expect.closeTo(1.6, 9), expect.closeTo(0.8, 9)]);
        expect((r1.geometry ?? []).flat().every((p) => Math.abs(p.x) <= 1e6)).toBe(true);
        expect(r.debug.diagnostics.issues.filter((i) => i.code === "VALUE_NOT_FINITE").map((i) => i.message)).toEqual([
          "Drill tool 1 of odb/steps/pcb/layers/drill/tools was dropped: its diameter is not a finite number within 1 km (1,000,000 mm).",
          "Package RES_0603 of odb/steps/pcb/eda/data: its box is not finite numbers within 1 km (1,000,000 mm) and was not used.",
          "2 outline point(s) of package RES_0603 of odb/steps/pcb/eda/data were dropped: not finite numbers within 1 km (1,000,000 mm).",
        ]);
      },
    },
    {
      name: "a job whose tool table and attribute lists state an unknown unit",
      files: {
        ...SMALL_BOARD,
        "odb/misc/attrlist": "UNITS=FURLONG\n.board_thickness=1.6\n",
        "odb/steps/pcb/layers/core/attrlist": "UNITS=FURLONG\n.layer_dielectric=1.5\n",
        "odb/steps/pcb/layers/drill/tools": SMALL_BOARD["odb/steps/pcb/layers/drill/tools"].replace("UNITS=MM", "UNITS=FURLONG"),
      },
      check: (r) => {
        expect([r.pcbStats.thickness, r.stackup!.layers.find((l) => l.name.toLowerCase() === "core")!.thickness]).toEqual([1.6, 1.5]);
        expect(r.drilledHoles.map((h) => [h.x, h.y, h.dia])).toEqual([[5, 5, 3.2], [45, 25, 3.2]]);
        expect(r.debug.diagnostics.issues.filter((i) => i.code === "UNITS_UNKNOWN")).toEqual(
          ["odb/steps/pcb/layers/core/attrlist", "odb/steps/pcb/layers/drill/tools", "odb/misc/attrlist"].map((path) => ({
            level: "warning",
            code: "UNITS_UNKNOWN",
            message: `${path} states UNITS=FURLONG, which is no ODB++ unit; its lengths were read as millimetres (MM).`,
          })),
        );
      },
    },
    {
      name: "a job that states an unknown unit",
      files: { "odb/steps/pcb/layers/comp_+_top/components": "UNITS=FURLONG\nCMP 0 1 1 0 N R1 P\n", "odb/steps/pcb/profile": "UNITS=FURLONG\nOB 0 0 I\nOS 5 0\nOS 5 3\nOE\n" },
      check: (r) => {
        expect(r.components.map((c) => [c.refDes, c.x])).toEqual([["R1", 1]]);
        expect(r.debug.diagnostics.issues.filter((i) => i.code === "UNITS_UNKNOWN")).toEqual(
          ["odb/steps/pcb/profile", "odb/steps/pcb/layers/comp_+_top/components"].map((path) => ({
            level: "warning",
            code: "UNITS_UNKNOWN",
            message: `${path} states UNITS=FURLONG, which is no ODB++ unit; its lengths were read as millimetres (MM).`,
          })),
        );
      },
    },
  ])("reads $name", async ({ files, check }) => {
    check(await parseOdbPreview(await odbArchive(files)));
  }, 30_000);
});

describe("a job that states no units", () => {
  it("is read in inch, drill sizes in mils, and says so", async () => {
    const r = await parseOdbPreview(
      await odbArchive({
        "odb/matrix/matrix": matrixLayer(1, "SIGNAL", "top") + matrixLayer(2, "DRILL", "drill"),
        "odb/steps/pcb/profile": "OB 0 0 I\nOS 4 0\nOS 4 3\nOS 0 3\nOE\n",
        "odb/steps/pcb/layers/comp_+_top/components": "CMP 0 1 0.5 0 N J1 HDR\n",
        "odb/steps/pcb/layers/drill/tools": "TOOLS {\nNUM=1\nTYPE=NON_PLATED\nFINISH_SIZE=125\n}\n",
        "odb/steps/pcb/layers/drill/features": "P 0.2 0.2 0 P 1 0\n",
      }),
    );
    expect(r.debug.detectedUnit).toBe("INCH");
    expect([r.pcbStats.width, r.pcbStats.height]).toEqual([expect.closeTo(101.6, 9), expect.closeTo(76.2, 9)]);
    expect([r.components[0].x, r.components[0].y]).toEqual([expect.closeTo(25.4, 9), expect.closeTo(12.7, 9)]);
    expect(r.drilledHoles.map((h) => [h.x, h.y, h.dia])).toEqual([[expect.closeTo(5.08, 9), expect.closeTo(5.08, 9), expect.closeTo(3.175, 9)]]);
    expect(codes(r)).toContain("UNITS_NOT_STATED");
  });

  it("takes the unit another file of the job states", async () => {
    const r = await parseOdbPreview(
      await odbArchive({ "odb/steps/pcb/profile": "UNITS=MM\nOB 0 0 I\nOS 4 0\nOS 4 3\nOS 0 3\nOE\n", "odb/steps/pcb/layers/comp_+_top/components": "CMP 0 1 0.5 0 N J1 HDR\n" }),
    );
    expect([r.debug.detectedUnit, r.pcbStats.width, r.components[0].x]).toEqual(["MM", 4, 1]);
    expect(codes(r)).not.toContain("UNITS_NOT_STATED");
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
