import { describe, expect, it } from "vitest";
import { parseEmn } from "./emn";
import { normalizeIdfSide, normalizePlacementStatus, parseEmnLocationLine, parseEmnPlacements } from "./placement";

describe("location record", () => {
  it.each([
    // line, x, y, z, rotation, side, status, valid coordinates, valid side
    ["10.0 20.0 0.0 90.0 TOP PLACED", 10, 20, 0, 90, "TOP", "PLACED", true, true],
    ["10 20 1.5 45 BOTTOM ECAD", 10, 20, 1.5, 45, "BOTTOM", "ECAD", true, true],
    ["10 20 0 45 BOTTOM PLACED MCAD", 10, 20, 0, 45, "BOTTOM", "MCAD", true, true],
    ["10 20 0 45 bottom", 10, 20, 0, 45, "BOTTOM", "PLACED", true, true],
    ["10 20 0 45 TOP unplaced", 10, 20, 0, 45, "TOP", "UNPLACED", true, true],
    ["10 20 0 45 TOP junk", 10, 20, 0, 45, "TOP", "PLACED", true, true],
    ["10 20 30 TOP", 10, 20, 0, 30, "TOP", "PLACED", true, true],
    ["10 20 TOP", 10, 20, 0, 0, "TOP", "PLACED", true, true],
    ["10 20 0 90", 10, 20, 0, 0, "TOP", "PLACED", true, false],
    ["10 20 5x 90deg TOP", 10, 20, 0, 0, "TOP", "PLACED", true, true, false],
    ["10 20 NaN Infinity TOP", 10, 20, 0, 0, "TOP", "PLACED", true, true, false],
    ["10 20 0 1e400 TOP", 10, 20, 0, 0, "TOP", "PLACED", true, true, false],
    ["10mm 20mm", 10, 20, 0, 0, "TOP", "PLACED", true, false],
    ["abc 20 0 0 TOP", 0, 0, 0, 0, "TOP", "PLACED", false, false],
    ["10", 0, 0, 0, 0, "TOP", "PLACED", false, false],
    ["NaN 20 0 0 TOP", 0, 0, 0, 0, "TOP", "PLACED", false, false],
    ["10 Infinity 0 0 TOP", 0, 0, 0, 0, "TOP", "PLACED", false, false],
    ["-Infinity 1e400 0 0 TOP", 0, 0, 0, 0, "TOP", "PLACED", false, false],
  ])("reads %j", (line, x, y, z, rotation, side, status, hasValidCoordinates, hasValidSide, hasValidRotation?: boolean) => {
    const expected = { x, y, z, rotation, side, status, hasValidCoordinates, hasValidSide, ...(hasValidRotation === false ? { hasValidRotation } : {}) };
    expect(parseEmnLocationLine(line)).toEqual(expected);
  });

  // The plain form is read by the positions of its spaces; a tab in place of each space sends
  // the same record through the field reader, which must read it alike.
  it.each([
    "271.268 182.706 0 180 TOP PLACED",
    "-0.5 007 -0 -90.25 BOTTOM MCAD",
    "  1  2  3  4  TOP  ECAD  ",
    "0 0 0 0 BOTTOM UNPLACED",
    "1e3 .5 5. +3 TOP PLACED",
    "0.1 0.2 -0.0 359.999999999999 TOP PLACED",
    "123456.789012345 1234567890123456 9007199254740993 0.30000000000000004 BOTTOM PLACED",
    ". - 0x10 1..2 TOP PLACED",
  ])("reads the plain record %j as the field reader does", (line) => {
    const read = parseEmnLocationLine(line);
    expect(read).toEqual(parseEmnLocationLine(line.replaceAll(" ", "\t")));
    expect(Object.is(read.z, -0)).toBe(Object.is(parseEmnLocationLine(line.replaceAll(" ", "\t")).z, -0));
  });

  it.each([
    [" bottom ", undefined, "BOTTOM"],
    ["BOT", undefined, "TOP"],
    ["", undefined, "TOP"],
    [undefined, "BOTTOM", "BOTTOM"],
    ["top", "BOTTOM", "TOP"],
  ] as const)("normalises side %j (default %s) to %s", (text, fallback, side) => {
    expect(normalizeIdfSide(text, fallback)).toBe(side);
  });

  it.each([
    [" ecad", undefined, "ECAD"],
    ["Unplaced", undefined, "UNPLACED"],
    ["fixed", undefined, "PLACED"],
    [null, "MCAD", "MCAD"],
  ] as const)("normalises status %j (default %s) to %s", (text, fallback, status) => {
    expect(normalizePlacementStatus(text, fallback)).toBe(status);
  });
});

describe("placement section", () => {
  it("reads a quoted header and its location record", () => {
    const { components, issues } = parseEmnPlacements(['"SOIC8" "LM358" "U1"', "", "10.0 20.0 0.0 90.0 TOP PLACED"]);
    expect(components).toEqual([
      { packageType: "SOIC8", partNumber: "LM358", refDes: "U1", x: 10, y: 20, z: 0, rotation: 90, side: "TOP", placementStatus: "PLACED" },
    ]);
    expect(issues).toEqual([]);
  });

  it.each([
    { name: "bare names", header: "cs13_a pn-cap C1", names: ["cs13_a", "pn-cap", "C1"] },
    { name: "names quoted only where they hold blanks", header: '"SOIC 8" LM358 U1', names: ["SOIC 8", "LM358", "U1"] },
    { name: "names that begin with digits", header: "0805 10k R1", names: ["0805", "10k", "R1"] },
    { name: "three quoted names anywhere in the line", header: 'x "" "PN" "U9" y', names: ["", "PN", "U9"] },
  ])("reads a header with $name", ({ header, names }) => {
    const { components, issues } = parseEmnPlacements([header, "1 2 0 0 BOTTOM MCAD"]);
    expect(components.map((c) => [c.packageType, c.partNumber, c.refDes, c.side, c.placementStatus])).toEqual([
      [...names, "BOTTOM", "MCAD"],
    ]);
    expect(issues).toEqual([]);
  });

  it.each([
    ["the column titles", '"PACKAGE" "Part No" "REFDES"'],
    ["a line of two names", '"SOIC8" "LM358"'],
    ["a bare line of four strings", "a b c d"],
    ["a three-field location record", "10 20 TOP"],
    ["three numbers", "10 20 30"],
    ["a comment", "# placed by hand"],
    ["an unclosed quote", '"SOIC8 LM358 U1'],
  ])("passes over %s", (_name, line) => {
    expect(parseEmnPlacements([line, "1 2 0 0 TOP PLACED"])).toEqual({ components: [], issues: [], headerLines: [] });
  });

  // Placed at (0, 0), such a component would stand where the board file never put it.
  it.each(["abc 20 0 0 TOP", "NaN 20 0 0 TOP", "10 Infinity 0 0 TOP", "1e400 20 0 0 TOP"])(
    "skips a placement whose location %j does not read, with an error at the location's position",
    (location) => {
      const { components, issues } = parseEmnPlacements(["", '"P" "N" "U7"', location, '"P" "N" "U8"', "1 2 0 0 TOP"]);
      expect(components.map((c) => c.refDes)).toEqual(["U8"]);
      expect(issues).toEqual([
        {
          level: "error",
          code: "PLACEMENT_COORDINATE_INVALID",
          message: "Invalid placement coordinates for U7; the component was skipped",
          lineNumber: 3,
          section: "placementRaw",
          line: location,
        },
      ]);
    },
  );

  it.each([
    ["a mounting offset", "1 2 NaN 90 TOP PLACED", { z: 0, rotation: 90 }, "PLACEMENT_ROTATION_INVALID"],
    ["a rotation", "1 2 0.5 Infinity TOP PLACED", { z: 0.5, rotation: 0 }, "PLACEMENT_ROTATION_INVALID"],
  ])("keeps a placement whose %s does not read at 0, with an error", (_name, location, values, code) => {
    const { components, issues } = parseEmnPlacements(['"P" "N" "U1"', location]);
    expect(components).toEqual([expect.objectContaining({ refDes: "U1", x: 1, y: 2, ...values })]);
    expect(issues).toEqual([expect.objectContaining({ level: "error", code, lineNumber: 2, message: "Invalid mounting offset or rotation for U1; defaulted to 0" })]);
  });

  it.each([
    ["x", "1000001 2 0 0 TOP", 1e6],
    ["y", "1 -1e300 0 0 TOP", 1e6],
    ["mounting offset", "1 2 1e7 0 TOP", 1e6],
    // 40,000 inches is past the kilometre (1,016,000 mm).
    ["x in inches", "40000 2 0 0 TOP", 1e6 / 25.4],
  ])("skips a placement whose %s reaches past a kilometre, with an error", (_name, location, reach) => {
    const { components, issues } = parseEmnPlacements(['"P" "N" "U1"', location, '"P" "N" "U2"', "1 2 0 0 TOP"], reach);
    expect(components.map((c) => c.refDes)).toEqual(["U2"]);
    expect(issues).toEqual([
      expect.objectContaining({ level: "error", code: "VALUE_OUT_OF_RANGE", lineNumber: 2, message: "Placement of U1 is beyond 1 km; the component was skipped" }),
    ]);
  });

  it("keeps a placement exactly a kilometre out", () => {
    const { components, issues } = parseEmnPlacements(['"P" "N" "U1"', "1000000 -1000000 0 0 TOP"], 1e6);
    expect([components.length, issues]).toEqual([1, []]);
  });

  it("takes a second header in a row as the first one's location and loses both placements", () => {
    const { components, issues } = parseEmnPlacements(['"P" "N" "U1"', '"P" "N" "U2"', "5 6 0 0 TOP PLACED"]);
    expect(components).toHaveLength(0);
    expect(issues.map((d) => [d.code, d.lineNumber])).toEqual([["PLACEMENT_COORDINATE_INVALID", 2]]);
  });

  it("puts placement issues last in the board file's diagnostics", () => {
    const text = [".PLACEMENT", '"P" "N" "U1"', "1 2 0 0", ".END_PLACEMENT", ".DRILLED_HOLES", "1 2", ".END_DRILLED_HOLES", ".X"].join("\n");
    expect(parseEmn(text).diagnostics?.map((d) => [d.code, d.lineNumber, d.section])).toEqual([
      ["DIRECTIVE_UNKNOWN", 8, undefined],
      ["HOLE_FIELDS_SHORT", 1, "drilledHoles"],
      ["PLACEMENT_SIDE_INVALID", 2, "placementRaw"],
    ]);
  });
});
