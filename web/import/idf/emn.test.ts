import { describe, expect, it } from "vitest";
import { parseEmn, resolveSectionOwner, scanEmnSections } from "./emn";
import { normalizeDrilledHoleLines, parseDrilledHoleLine, parseDrilledHolesSectionDetailed } from "./holes";
import { parseBoardOutlineSectionDetailed } from "./outline";

const file = (...lines: string[]) => lines.join("\n");
const codesOf = (issues: readonly { code: string; lineNumber?: number; section?: string }[] | undefined) =>
  (issues ?? []).map((d) => [d.code, d.lineNumber, d.section]);

describe("section scan", () => {
  it.each([
    {
      name: "an end marker outside any section",
      text: file(".END_PLACEMENT"),
      issues: [["END_MARKER_UNEXPECTED", 1, undefined]],
    },
    {
      name: "a wrong end marker, which still closes the section",
      text: file(".HEADER", "x", ".END_BOARD_OUTLINE", "dropped"),
      issues: [["END_MARKER_MISMATCH", 3, "header"]],
    },
    {
      name: "a section opened inside another",
      text: file(".DRILLED_HOLES", "1 2 3", ".PLACEMENT", ".END_PLACEMENT"),
      issues: [["SECTION_IMPLICIT_CLOSE", 3, "drilledHoles"]],
    },
    {
      name: "an unknown section outside any other",
      text: file(".NOTES", "1 2 3 4 \"note\"", ".END_NOTES"),
      issues: [
        ["DIRECTIVE_UNKNOWN", 1, undefined],
        ["END_MARKER_UNEXPECTED", 3, undefined],
      ],
    },
    {
      name: "an unknown directive inside a section, which stays open",
      text: file(".PLACEMENT", ".PLACE_OUTLINE", ".END_PLACE_OUTLINE"),
      issues: [
        ["DIRECTIVE_UNKNOWN", 2, undefined],
        ["END_MARKER_MISMATCH", 3, "placementRaw"],
      ],
    },
    {
      name: "a section open at the end of the text",
      text: file(".BOARD_OUTLINE", "1.6", "0 0 0 0", ""),
      issues: [["SECTION_UNCLOSED_AT_EOF", 4, "boardOutline"]],
    },
  ])("reports $name at its line", ({ text, issues }) => {
    expect(codesOf(parseEmn(text).diagnostics)).toEqual(issues);
  });

  it("gives each issue its level, message and raw line", () => {
    const { issues } = scanEmnSections(["  .END_X  ", ".DRILLED_HOLES", ".PLACEMENT", ".BOGUS", ".END_HOLES", ".HEADER"]);
    expect(issues).toEqual([
      { level: "warning", code: "END_MARKER_UNEXPECTED", message: "Unexpected end marker: .END_X", lineNumber: 1, line: "  .END_X  " },
      {
        level: "warning",
        code: "SECTION_IMPLICIT_CLOSE",
        message: "Section drilledHoles implicitly closed by .PLACEMENT",
        lineNumber: 3,
        section: "drilledHoles",
        line: ".PLACEMENT",
      },
      { level: "warning", code: "DIRECTIVE_UNKNOWN", message: "Unknown directive: .BOGUS", lineNumber: 4, line: ".BOGUS" },
      {
        level: "error",
        code: "END_MARKER_MISMATCH",
        message: "End marker mismatch: .END_HOLES, expected .END_PLACEMENT",
        lineNumber: 5,
        section: "placementRaw",
        line: ".END_HOLES",
      },
      {
        level: "error",
        code: "SECTION_UNCLOSED_AT_EOF",
        message: "Section header missing .END_HEADER at EOF",
        lineNumber: 6,
        section: "header",
      },
    ]);
  });

  it("collects raw lines per kind across occurrences, and unknown directives under other", () => {
    const { sections, regions } = scanEmnSections([
      ".PLACE_KEEPOUT MCAD",
      "  TOP 0.0",
      "",
      ".END_PLACE_KEEPOUT",
      "stray",
      ".NOTES",
      ".PLACE_KEEPOUT",
      "0 1 2 0",
      ".END_PLACE_KEEPOUT",
    ]);
    expect(sections.placeKeepout).toEqual(["  TOP 0.0", "", "0 1 2 0"]);
    expect(sections.other).toEqual([".NOTES"]);
    expect(sections.header).toEqual([]);
    // Each occurrence also stays on its own, with its own owner.
    expect(regions).toEqual([
      { key: "placeKeepout", owner: "MCAD", lines: ["  TOP 0.0", ""] },
      { key: "placeKeepout", owner: "UNOWNED", lines: ["0 1 2 0"] },
    ]);
  });

  it("takes the section of each directive in table order, letter case significant", () => {
    const text = file(
      ".HEADER", "h", ".END_HEADER",
      ".X.BOARD_OUTLINE", "b", ".END_BOARD_OUTLINE",
      ".ROUTE_OUTLINE ECAD", "r", ".END_ROUTE_OUTLINE",
      ".ROUTE_KEEPOUT", "rk", ".END_ROUTE_KEEPOUT",
      ".VIA_KEEPOUT", "vk", ".END_VIA_KEEPOUT",
      ".PLACE_REGION", "pr", ".END_PLACE_REGION",
      ".placement", "lost", ".END_PLACEMENT",
    );
    const result = parseEmn(text);
    expect(result.sections).toMatchObject({
      header: ["h"],
      boardOutline: ["b"],
      routeOutline: ["r"],
      routeKeepout: ["rk"],
      viaKeepout: ["vk"],
      placeRegion: ["pr"],
      placementRaw: [],
      other: [".placement"],
    });
    expect(codesOf(result.diagnostics)).toContainEqual(["DIRECTIVE_UNKNOWN", 19, undefined]);
  });

  it.each([
    [".BOARD_OUTLINE ECAD", "ECAD"],
    [".PLACE_KEEPOUT", "UNOWNED"],
    [".ROUTE_OUTLINE mcad ecad", "ECAD"],
    [".ROUTE_OUTLINE ECAD junk", "ECAD"],
    [".MCAD", "UNOWNED"],
  ])("owner of %j is %s", (line, owner) => {
    expect(resolveSectionOwner(line)).toBe(owner);
  });

  it("lets a later occurrence of a kind replace its owner", () => {
    const { sectionOwners } = scanEmnSections([".PLACE_KEEPOUT MCAD", ".END_PLACE_KEEPOUT", ".PLACE_KEEPOUT ECAD", ".END_PLACE_KEEPOUT"]);
    expect(sectionOwners).toEqual({ placeKeepout: "ECAD" });
  });

  it("reads an empty text as nothing, without issues", () => {
    const result = parseEmn("");
    expect(result.components).toEqual([]);
    expect(result.outlineLoops).toEqual([]);
    expect(result.stats).toEqual({ width: 0, height: 0, thickness: 0 });
    expect(result.diagnostics).toBeUndefined();
    expect(result.diagnosticsReport).toBeUndefined();
  });
});

describe("board outline section", () => {
  it.each([
    { line: "abc", code: "BOARD_THICKNESS_INVALID", message: "Invalid board thickness abc; the default 1.6 mm is used" },
    { line: "NaN", code: "BOARD_THICKNESS_INVALID", message: "Invalid board thickness NaN; the default 1.6 mm is used" },
    { line: "Infinity", code: "BOARD_THICKNESS_INVALID", message: "Invalid board thickness Infinity; the default 1.6 mm is used" },
    { line: "1e400", code: "BOARD_THICKNESS_INVALID", message: "Invalid board thickness 1e400; the default 1.6 mm is used" },
    { line: "0 NaN 20 0", code: "BOARD_COORDINATE_INVALID", message: "Invalid board outline coordinates" },
    { line: "0 10", code: "BOARD_OUTLINE_FIELDS_SHORT", message: "Board outline has fewer than 3 fields" },
    { line: "-1 10 20", code: "BOARD_LOOP_ID_INVALID", message: "Invalid loop id: -1" },
    { line: "L 10 20", code: "BOARD_LOOP_ID_INVALID", message: "Invalid loop id: L" },
    { line: "0 x 20 0", code: "BOARD_COORDINATE_INVALID", message: "Invalid board outline coordinates" },
    { line: "0 10 20 arc", code: "BOARD_ANGLE_INVALID", message: "Invalid board angle; defaulted to 0" },
  ])("reports $code for $line", ({ line, code, message }) => {
    const { issues } = parseBoardOutlineSectionDetailed(["", line]);
    expect(issues).toEqual([expect.objectContaining({ code, message, lineNumber: 2, section: "boardOutline", line })]);
  });

  it("reads thickness and loops by label, keeping file order within each loop", () => {
    const { result, issues } = parseBoardOutlineSectionDetailed([
      "1.6",
      "2 5 5 0",
      "0 0 0",
      "0 10 0 90.5 extra",
      "2 6 5 360",
      "0 10 20 arc",
      "2.7 1 1 0",
      "-1 9 9 0",
    ]);
    expect(result.thickness).toBe(1.6);
    expect(result.outlineLoops).toEqual([
      [
        { x: 0, y: 0, id: 0, angle: 0 },
        { x: 10, y: 0, id: 0, angle: 90.5 },
        { x: 10, y: 20, id: 0, angle: 0 },
      ],
      [
        { x: 5, y: 5, id: 2, angle: 0 },
        { x: 6, y: 5, id: 2, angle: 360 },
        { x: 1, y: 1, id: 2, angle: 0 },
      ],
    ]);
    expect(issues.map((d) => d.code)).toEqual(["BOARD_ANGLE_INVALID", "BOARD_LOOP_ID_INVALID"]);
  });

  it("keeps the last thickness line, and 0 without one", () => {
    expect(parseBoardOutlineSectionDetailed(["1.6", "62.0mil"]).result.thickness).toBe(62);
    expect(parseBoardOutlineSectionDetailed(["0 0 0 0"]).result.thickness).toBe(0);
  });

  it("reports outline issues with positions in the section, after the scanner's", () => {
    const result = parseEmn(file(".HEADER", ".END_HEADER", ".BOARD_OUTLINE", "abc", "0 1 2 0", ".END_BOARD_OUTLINE", ".END_X"));
    expect(codesOf(result.diagnostics)).toEqual([
      ["END_MARKER_UNEXPECTED", 7, undefined],
      ["BOARD_THICKNESS_INVALID", 1, "boardOutline"],
    ]);
    expect(result.stats).toEqual({ width: 0, height: 0, thickness: 0 });
  });
});

describe("drilled holes", () => {
  it.each([
    ["1.0 5 5", { plating: "NPTH", assoc: "BOARD", type: "MTG", owner: "UNOWNED" }],
    ["1.0 5 5 pth", { plating: "PTH", assoc: "BOARD", type: "MTG", owner: "UNOWNED" }],
    ["1.0 5 5 U1", { plating: "NPTH", assoc: "U1", type: "PIN", owner: "UNOWNED" }],
    ["1.0 5 5 PTH U1", { plating: "PTH", assoc: "U1", type: "PIN", owner: "UNOWNED" }],
    ["1.0 5 5 PTH board", { plating: "PTH", assoc: "board", type: "MTG", owner: "UNOWNED" }],
    ["1.0 5 5 U1 VIA", { plating: "NPTH", assoc: "U1", type: "VIA", owner: "UNOWNED" }],
    ["1.0 5 5 X BOARD TOOL", { plating: "NPTH", assoc: "BOARD", type: "TOOL", owner: "UNOWNED" }],
    ["1.0 5 5 pth J1 PIN ecad more", { plating: "PTH", assoc: "J1", type: "PIN", owner: "ecad" }],
  ])("reads %j", (line, fields) => {
    expect(parseDrilledHoleLine(line)).toEqual({ dia: 1, x: 5, y: 5, ...fields });
  });

  it.each(["", "1.0 5", "x 5 5", "1 y 5"])("does not read %j", (line) => {
    expect(parseDrilledHoleLine(line)).toBeUndefined();
  });

  it("reports unreadable lines by their field count, at their position in the section", () => {
    const { holes, issues } = parseDrilledHolesSectionDetailed(["0.8 1 2 PTH U1 PIN ECAD", "", "1.0 5", "x 5 5"]);
    expect(holes).toEqual([{ x: 1, y: 2, dia: 0.8, associatedPart: "U1", plating: "PTH", type: "PIN", owner: "ECAD" }]);
    expect(issues).toEqual([
      {
        level: "warning",
        code: "HOLE_FIELDS_SHORT",
        message: "Drilled hole has fewer than 3 fields",
        lineNumber: 3,
        section: "drilledHoles",
        line: "1.0 5",
      },
      {
        level: "error",
        code: "HOLE_VALUE_INVALID",
        message: "Invalid drilled hole values (dia/x/y)",
        lineNumber: 4,
        section: "drilledHoles",
        line: "x 5 5",
      },
    ]);
  });

  it("normalises hole lines: written form, unreadable ones dropped, one per hole and part", () => {
    expect(
      normalizeDrilledHoleLines([
        "0.8 10 5.5 PTH u1 PIN ECAD",
        "0.80 10.0 5.5 PTH U1 VIA",
        "0.8 10 5.5 NPTH U1",
        "junk",
        "0.8 10 5.5",
      ]),
    ).toEqual([
      "0.800000 10.000000 5.500000 PTH u1 PIN ECAD",
      "0.800000 10.000000 5.500000 NPTH U1 PIN UNOWNED",
      "0.800000 10.000000 5.500000 NPTH BOARD MTG UNOWNED",
    ]);
  });
});
