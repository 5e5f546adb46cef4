// IDF 2.0 pairs: three-record placements (names; x, y, rotation and side; the status alone),
// writers that swap a placement's two names, and the count of components left with the
// default body, in the project, the import's notice and the diagnostics.
import { describe, expect, it } from "vitest";

import { buildIdfDiagnosticsPayloadFromFiles } from "../diagnostics/dialogData";
import { buildIdfProjectFromTexts, idfTextFile, runIdfImport, type IdfImportDeps } from "./importFlow";
import { parseEmn } from "./emn";
import type { ImportStore } from "@/project/store";
import { runBusyNoting } from "@/testing/runBusy";

const THOU = 0.0254;

const board = (fileRecord: string, placement: string[]) =>
  [".HEADER", fileRecord, "power THOU", ".END_HEADER", ".BOARD_OUTLINE", "62", "0 0 0 0", "0 4000 0 0", "0 4000 3000 0", "0 0 3000 0", "0 0 0 0", ".END_BOARD_OUTLINE", ".PLACEMENT", ...placement, ".END_PLACEMENT", ""].join("\n");

const library = (blocks: [string, string, number][]) =>
  [
    ".HEADER",
    'LIBRARY_FILE 2.0 "writer" 1999/01/01.00:00:00 1',
    ".END_HEADER",
    ...blocks.flatMap(([pkg, pn, half]) => [".ELECTRICAL", `"${pkg}" "${pn}" THOU 50`, `0 ${-half} ${-half} 0`, `0 ${half} ${-half} 0`, `0 ${half} ${half} 0`, `0 ${-half} ${-half} 0`, ".END_ELECTRICAL"]),
    "",
  ].join("\n");

describe("IDF 2.0 placements", () => {
  it.each([
    ["BOARD_FILE 2.0", 'BOARD_FILE 2.0 "writer" 1999/01/01.00:00:00 1'],
    ["board_file 2.0 in lower case", 'board_file 2.0 "writer" 1999/01/01.00:00:00 1'],
  ])("read the status from its own record under %s", (_name, fileRecord) => {
    const text = board(fileRecord, ['"SOIC8" "LM358" U1', "1000 1500 90 TOP", "UNPLACED", '"0603" "10K" R1', "2000 500 270 BOTTOM", "", "PLACED"]);
    const { project } = buildIdfProjectFromTexts(text, null);
    expect(project.metadata.idfVersion).toBe("2.0");
    expect(Object.keys(project.instances)).toEqual(["U1", "R1"]);
    const facts = (ref: string) => {
      const i = project.instances[ref];
      return [i.x, i.y, i.z, i.rotation, i.side, i.placementStatus];
    };
    // U1 keeps its position as an unplaced part, as IDF 3.0's UNPLACED does.
    expect(facts("U1")).toEqual([expect.closeTo(1000 * THOU, 9), expect.closeTo(1500 * THOU, 9), 0, 90, "TOP", "UNPLACED"]);
    expect(facts("R1")).toEqual([expect.closeTo(2000 * THOU, 9), expect.closeTo(500 * THOU, 9), 0, 270, "BOTTOM", "PLACED"]);
    expect(parseEmn(text).diagnostics).toBeUndefined();
  });

  it("take a status record after a location that states none in any version, and leave a stated one alone in IDF 3.0", () => {
    const three = board('BOARD_FILE 3.0 "t" 2026/01/01.00:00:00 1', ['"P" "N" U1', "10 20 0 0 TOP", "UNPLACED", '"P" "N" U2', "10 20 0 0 TOP PLACED", "UNPLACED"]);
    const { project } = buildIdfProjectFromTexts(three, null);
    expect([project.instances.U1.placementStatus, project.instances.U2.placementStatus]).toEqual(["UNPLACED", "PLACED"]);
    const two = board('BOARD_FILE 2.0 "t" 1999/01/01.00:00:00 1', ['"P" "N" U1', "10 20 0 TOP PLACED", "UNPLACED"]);
    expect(buildIdfProjectFromTexts(two, null).project.instances.U1.placementStatus).toBe("UNPLACED");
  });
});

describe("a library found by geometry name", () => {
  // The writer puts the part number first and the geometry name second in each placement; its
  // library names every geometry by its geometry name in both fields.
  const emn = board('BOARD_FILE 2.0 "writer" 1999/01/01.00:00:00 1', [
    '"LM358DR" "SOIC8" U1',
    "1000 1500 0 TOP",
    "PLACED",
    '"LM358DR" "SOIC8" U2',
    "2000 1500 0 TOP",
    "PLACED",
    '"RC0603-10K" "0603" R1',
    "500 500 0 TOP",
    "PLACED",
    '"BAV99" "SOT23" D1',
    "700 500 0 TOP",
    "PLACED",
    '"MYSTERY" "DIP8" X1',
    "900 500 0 TOP",
    "PLACED",
  ]);
  // Two blocks carry the geometry name SOT23: D1 cannot tell which is meant.
  const emp = library([["SOIC8", "SOIC8", 100], ["0603", "0603", 30], ["SOT23", "A", 40], ["SOT23", "B", 40]]);

  it("gives a placement the one block whose geometry name is one of its names, and counts the rest", () => {
    const built = buildIdfProjectFromTexts(emn, emp, "swap.emn", "swap.emp");
    const size = (ref: string) => {
      const part = built.project.parts[built.project.instances[ref].partId];
      return [part.lengthMm, part.widthMm, part.heightMm].map((v) => (v === undefined ? undefined : Number((v / THOU).toFixed(6))));
    };
    expect(size("U1")).toEqual([200, 200, 50]);
    expect(size("U2")).toEqual([200, 200, 50]);
    expect(size("R1")).toEqual([60, 60, 50]);
    expect(size("D1")).toEqual([undefined, undefined, undefined]);
    expect(size("X1")).toEqual([undefined, undefined, undefined]);
    // The part keeps its own names.
    expect(built.project.parts[built.project.instances.U1.partId]).toMatchObject({ partNumber: "SOIC8", packageType: "LM358DR" });

    expect(built.libraryIssues.map((d) => [d.level, d.code, d.message, d.lineNumber])).toEqual([
      [
        "warning",
        "PLACEMENT_MATCHED_BY_GEOMETRY_NAME",
        "3 placement(s) name no library block by their package and part number; each took the one block whose geometry name is one of its names: U1, U2, R1.",
        1,
      ],
      ["warning", "PLACEMENT_OUTLINE_MISSING", "2 of 5 components get the default body, as swap.emp has no outline for them: D1, X1.", 10],
    ]);
  });

  it("says so in the diagnostics and in the import's log and notice", async () => {
    const { payload } = await buildIdfDiagnosticsPayloadFromFiles(idfTextFile("swap.emn", emn), idfTextFile("swap.emp", emp));
    expect(payload.emn.diagnostics.map((d) => d.code)).toEqual(["PLACEMENT_MATCHED_BY_GEOMETRY_NAME", "PLACEMENT_OUTLINE_MISSING"]);
    expect(payload.overall.warningCount).toBe(2);

    const logs: string[] = [];
    const toasts: string[] = [];
    const store = {
      runBusy: runBusyNoting(() => {}),
      setProgress: () => {},
      setLibraryCount: () => {},
      loadImportedBoard: () => {},
    } as unknown as ReturnType<ImportStore["getState"]>;
    const deps: IdfImportDeps = {
      store: { getState: () => store } as ImportStore,
      clearDiagnosticsDialogData: () => {},
      resetProjectLifecycleState: async () => {},
      addLog: (m) => logs.push(m),
      getParts: async () => [],
      notify: { error: (t, d) => toasts.push(`${t}: ${d}`), warning: (t, d) => toasts.push(`${t}: ${d}`) },
    };
    await runIdfImport(idfTextFile("swap.emn", emn), idfTextFile("swap.emp", emp), deps);
    const notice = "2 of 5 components get the default body, as swap.emp has no outline for them: D1, X1.";
    expect(logs).toContain("3 components took their library outline by geometry name: see Diagnostics.");
    expect(logs).toContain(notice);
    expect(toasts).toEqual([`Some components have no library outline: ${notice}`]);
  });

  it("names the first five and counts the others", () => {
    const many = board(
      'BOARD_FILE 3.0 "t" 2026/01/01.00:00:00 1',
      Array.from({ length: 8 }, (_, k) => [`"P" "N" C${k + 1}`, "10 20 0 0 TOP PLACED"]).flat(),
    );
    const { libraryIssues } = buildIdfProjectFromTexts(many, null);
    expect(libraryIssues.map((d) => d.message)).toEqual([
      "8 of 8 components get the default body, as no library file was found: C1, C2, C3, C4, C5 and 3 more.",
    ]);
  });
});
