import { describe, expect, it } from "vitest";
import { hasEmpPartGeometry, parseEmp, parseEmpDefinitionLine, parseEmpDetailed, parseEmpPartGeometry } from "./emp";

const file = (...lines: string[]) => lines.join("\n");

describe("definition record", () => {
  it.each([
    ['"SOT23" "BC847" THOU 40', { packageType: "SOT23", partNumber: "BC847", unit: "THOU", height: 40 }],
    ['"R0402" "PN-1" mm 0.35 extra', { packageType: "R0402", partNumber: "PN-1", unit: "MM", height: 0.35 }],
    ['"R0402" "PN-1" MM 0', { packageType: "R0402", partNumber: "PN-1", unit: "MM", height: 0 }],
    ['"R0402" "PN-1" INCH 1', { packageType: "R0402", partNumber: "PN-1" }],
    ['"R0402" "PN-1"', { packageType: "R0402", partNumber: "PN-1" }],
    ["cs13_a pn-cap THOU 150.0", { packageType: "cs13_a", partNumber: "pn-cap", unit: "THOU", height: 150 }],
    ['"SOIC 8" LM358 MM 1.75', { packageType: "SOIC 8", partNumber: "LM358", unit: "MM", height: 1.75 }],
    ["cs13_a pn-cap INCH 1", { packageType: "cs13_a", partNumber: "pn-cap" }],
    ["cs13_a pn-cap MM high", { packageType: "cs13_a", partNumber: "pn-cap" }],
    ['"A" "B" THOU 1e999', { packageType: "A", partNumber: "B", unit: "THOU" }],
  ])("reads %j", (line, record) => {
    expect(parseEmpDefinitionLine(line)).toEqual(record);
  });

  it.each(["", "   ", "SOT23", "SOT23 BC847", "0 1.0 2.0 0", '"SOT23" MM 1', '"SOT23 BC847 MM 1'])("does not read %j", (line) => {
    expect(parseEmpDefinitionLine(line)).toBeUndefined();
  });
});

describe("library blocks", () => {
  it("reads a THOU definition with its height in millimetres and its outline and property lines", () => {
    const text = file(
      ".HEADER",
      'LIBRARY_FILE 3.0 "Tool" date 1',
      ".END_HEADER",
      ".ELECTRICAL",
      '"SOT23" "BC847" THOU 40',
      "0 0 0 0",
      "",
      "PROP POWER 0.2",
      "0 10 0 0",
      "0 10 10 0",
      ".END_ELECTRICAL",
    );
    const { components, diagnostics, diagnosticsReport } = parseEmpDetailed(text);
    expect(components).toHaveLength(1);
    const [def] = components;
    expect(def).toMatchObject({
      headerLine: ".ELECTRICAL",
      defLine: '"SOT23" "BC847" THOU 40',
      endLine: ".END_ELECTRICAL",
      packageType: "SOT23",
      partNumber: "BC847",
      geometryLines: ["0 0 0 0", "", "0 10 0 0", "0 10 10 0"],
      propLines: ["PROP POWER 0.2"],
    });
    expect(def.heightMm).toBeCloseTo(1.016, 12);
    expect(diagnostics).toEqual([]);
    expect(diagnosticsReport).toEqual({ total: 0, warningCount: 0, errorCount: 0, groups: [] });
    expect(parseEmp(text)).toEqual(components);
  });

  it.each([
    ['"A" "B" MM 0', undefined],
    ['"A" "B" MM -1', undefined],
    ['"A" "B" INCH 2', undefined],
    ['"A" "B" MM 2.5', 2.5],
  ])("gives %j the height %s", (defLine, heightMm) => {
    const [def] = parseEmp(file(".ELECTRICAL", defLine, ".END_ELECTRICAL"));
    expect(def.heightMm).toBe(heightMm);
    expect(Object.hasOwn(def, "heightMm")).toBe(heightMm !== undefined);
  });

  it("reads a mechanical block as an electrical one, and nothing outside a block", () => {
    const text = file(
      ".MECHANICAL",
      '"EPS_B66285E" "" THOU 98.4',
      "0 0 0 0",
      "0 641.7 0 0",
      "0 641.7 889.8 0",
      ".END_MECHANICAL",
      "stray",
      ".ELECTRICAL",
      '"A" "B"',
      ".END_ELECTRICAL",
    );
    const { components, diagnostics } = parseEmpDetailed(text);
    expect(diagnostics).toEqual([]);
    expect(components.map((d) => [d.packageType, d.partNumber, d.mechanical])).toEqual([
      ["EPS_B66285E", "", true],
      ["A", "B", undefined],
    ]);
    expect(components[0].heightMm).toBeCloseTo(98.4 * 0.0254, 12);
    expect(components[0].geometryLines).toEqual(["0 0 0 0", "0 641.7 0 0", "0 641.7 889.8 0"]);
    expect(components[0].endLine).toBe(".END_MECHANICAL");
  });

  it("keeps place-region lines out of the outline", () => {
    const [def] = parseEmp(
      file(".ELECTRICAL", '"A" "B" MM 1', "0 0 0 0", ".place_region", "0 5 5 0", ".End_Place_Region", "0 1 1 0", ".END_ELECTRICAL"),
    );
    expect(def.geometryLines).toEqual(["0 0 0 0", "0 1 1 0"]);
  });

  it.each([
    {
      name: "an end marker without a block",
      text: file(".END_ELECTRICAL", "  .END_ELECTRICAL  "),
      issues: [
        ["warning", "END_ELECTRICAL_UNEXPECTED", "Unexpected .END_ELECTRICAL.", 1, ".END_ELECTRICAL"],
        ["warning", "END_ELECTRICAL_UNEXPECTED", "Unexpected .END_ELECTRICAL.", 2, "  .END_ELECTRICAL  "],
      ],
      recorded: [],
    },
    {
      name: "a block opened inside another",
      text: file(".ELECTRICAL", '"A" "FIRST"', " .ELECTRICAL", '"A" "SECOND"', ".END_ELECTRICAL"),
      issues: [["error", "ELECTRICAL_BLOCK_IMPLICIT_CLOSE", "Previous .ELECTRICAL block closed implicitly.", 3, " .ELECTRICAL"]],
      recorded: ["SECOND"],
    },
    {
      name: "a block without a definition line",
      text: file(".ELECTRICAL", ".END_ELECTRICAL"),
      issues: [["error", "ELECTRICAL_DEF_MISSING", "Missing definition line in .ELECTRICAL block.", 2, ".ELECTRICAL"]],
      recorded: [],
    },
    {
      name: "an empty line where the definition belongs, which is passed over",
      text: file(".ELECTRICAL", "", '"A" "B"', ".END_ELECTRICAL"),
      issues: [["error", "ELECTRICAL_DEF_INVALID", "Invalid .ELECTRICAL definition line.", 2, ""]],
      recorded: ["B"],
    },
    {
      name: "a definition line of blanks, which counts as the definition",
      text: file(".ELECTRICAL", "   ", '"A" "B"', ".END_ELECTRICAL"),
      issues: [["error", "ELECTRICAL_DEF_INVALID", "Invalid .ELECTRICAL definition line.", 2, "   "]],
      recorded: [undefined],
    },
    {
      name: "a place region open at the block's end",
      text: file(".ELECTRICAL", '"A" "B"', ".PLACE_REGION", ".END_ELECTRICAL"),
      issues: [["error", "PLACE_REGION_UNCLOSED", "Unclosed .PLACE_REGION block before .END_ELECTRICAL.", 4, ".END_ELECTRICAL"]],
      recorded: ["B"],
    },
    {
      name: "a block open at the end of the text",
      text: file(".ELECTRICAL", '"A" "B"', "0 0 0 0", ""),
      issues: [["error", "ELECTRICAL_BLOCK_UNCLOSED", "Unclosed .ELECTRICAL block at EOF.", 4, ".ELECTRICAL"]],
      recorded: [],
    },
    {
      name: "a block and place region open at the end of the text",
      text: file(".ELECTRICAL", '"A" "B"', ".PLACE_REGION"),
      issues: [
        ["error", "ELECTRICAL_BLOCK_UNCLOSED", "Unclosed .ELECTRICAL block at EOF.", 3, ".ELECTRICAL"],
        ["error", "PLACE_REGION_UNCLOSED", "Unclosed .PLACE_REGION block at EOF.", 3, undefined],
      ],
      recorded: [],
    },
    // Mechanical blocks get the same checks under their own codes.
    {
      name: "a mechanical block opened inside another",
      text: file(".MECHANICAL", '"H" "FIRST"', ".MECHANICAL", '"H" "SECOND"', ".END_MECHANICAL", ".END_MECHANICAL"),
      issues: [
        ["error", "MECHANICAL_BLOCK_IMPLICIT_CLOSE", "Previous .MECHANICAL block closed implicitly.", 3, ".MECHANICAL"],
        ["warning", "END_MECHANICAL_UNEXPECTED", "Unexpected .END_MECHANICAL.", 6, ".END_MECHANICAL"],
      ],
      recorded: ["SECOND"],
    },
    {
      name: "a mechanical block without a definition line, and one without a valid one",
      text: file(".MECHANICAL", ".END_MECHANICAL", ".MECHANICAL", "heat sink", ".END_MECHANICAL"),
      issues: [
        ["error", "MECHANICAL_DEF_MISSING", "Missing definition line in .MECHANICAL block.", 2, ".MECHANICAL"],
        ["error", "MECHANICAL_DEF_INVALID", "Invalid .MECHANICAL definition line.", 4, "heat sink"],
      ],
      recorded: [undefined],
    },
    {
      name: "a mechanical block closed as an electrical one, which keeps what it holds",
      text: file(".MECHANICAL", '"H" "HS"', ".PLACE_REGION", ".END_ELECTRICAL"),
      issues: [
        ["warning", "END_ELECTRICAL_UNEXPECTED", "Unexpected .END_ELECTRICAL: it closes the open .MECHANICAL block.", 4, ".END_ELECTRICAL"],
        ["error", "PLACE_REGION_UNCLOSED", "Unclosed .PLACE_REGION block before .END_MECHANICAL.", 4, ".END_ELECTRICAL"],
      ],
      recorded: ["HS"],
    },
    {
      name: "a mechanical block open at the end of the text",
      text: file(".ELECTRICAL", '"A" "B"', ".MECHANICAL", '"H" "HS"'),
      issues: [
        ["error", "ELECTRICAL_BLOCK_IMPLICIT_CLOSE", "Previous .ELECTRICAL block closed implicitly.", 3, ".MECHANICAL"],
        ["error", "MECHANICAL_BLOCK_UNCLOSED", "Unclosed .MECHANICAL block at EOF.", 4, ".MECHANICAL"],
      ],
      recorded: [],
    },
  ])("reports $name", ({ text, issues, recorded }) => {
    const { components, diagnostics } = parseEmpDetailed(text);
    expect(diagnostics.map((d) => [d.level, d.code, d.message, d.lineNumber, d.line])).toEqual(issues);
    expect(diagnostics.every((d) => d.section === undefined)).toBe(true);
    expect(components.map((d) => d.partNumber)).toEqual(recorded);
  });

  it("groups the library issues into its report", () => {
    const { diagnosticsReport } = parseEmpDetailed(file(".END_ELECTRICAL", ".ELECTRICAL", ".END_ELECTRICAL", ".END_ELECTRICAL"));
    expect(diagnosticsReport).toEqual({
      total: 3,
      warningCount: 2,
      errorCount: 1,
      groups: [
        {
          code: "ELECTRICAL_DEF_MISSING",
          level: "error",
          count: 1,
          suggestion: "Add a valid definition line after .ELECTRICAL.",
        },
        {
          code: "END_ELECTRICAL_UNEXPECTED",
          level: "warning",
          count: 2,
          suggestion: "Remove unexpected .END_ELECTRICAL or add matching .ELECTRICAL.",
        },
      ],
    });
  });
});

describe("part outline", () => {
  it("gives arcs their centre and leaves full circles and straight segments without one", () => {
    const loops = parseEmpPartGeometry(["0 0 0 0", "0 2 0 90", "1 5 5 0", "1 6 5 360", "0 2 2 -0.005"]);
    expect(loops).toEqual([
      [
        { x: 0, y: 0, angle: 0, id: 0 },
        { x: 2, y: 0, angle: 90, id: 0, arcCenterX: expect.closeTo(1, 12), arcCenterY: expect.closeTo(1, 12) },
        { x: 2, y: 2, angle: -0.005, id: 0 },
      ],
      [
        { x: 5, y: 5, angle: 0, id: 1 },
        { x: 6, y: 5, angle: 360, id: 1 },
      ],
    ]);
  });

  it("reads plain points as the field reader does", () => {
    // A tab in place of each space sends the same points through the field reader.
    const plain = ["0 -0.5 -0.25 0", "0 0.5 -0.25 90", " 2 10 007 -45.5 ", "2 -0 1 360", "0 -0.5 -0.25 0"];
    const loops = parseEmpPartGeometry(plain);
    expect(loops).toEqual(parseEmpPartGeometry(plain.map((l) => l.replaceAll(" ", "\t"))));
    expect(loops.map((loop) => loop.length)).toEqual([3, 2]);
  });

  it("gives no centre to an arc that starts a loop", () => {
    expect(parseEmpPartGeometry(["0 2 0 90"])).toEqual([[{ x: 2, y: 0, angle: 90, id: 0 }]]);
  });

  it("skips unreadable lines and reads an unreadable angle as 0", () => {
    expect(parseEmpPartGeometry(["-1 0 0 0", "0 1", "x 1 1 0", "0 y 1 0", "0 1 2 abc", "  "])).toEqual([
      [{ x: 1, y: 2, angle: 0, id: 0 }],
    ]);
    expect(parseEmpPartGeometry([])).toEqual([]);
    expect(parseEmpPartGeometry(undefined)).toEqual([]);
  });

  it("orders loops by label", () => {
    expect(parseEmpPartGeometry(["3 0 0 0", "1 1 1 0"]).map((loop) => loop[0].id)).toEqual([1, 3]);
  });

  // The check that spares reading an outline into points must agree with reading it.
  it.each([
    [["-1 0 0 0", "0 1", "x 1 1 0", "0 y 1 0", "  "]],
    [["-1 0 0 0", "0 1 2 abc"]],
    [["0 1mm 2 0"]],
    [["0\t1\t2"]],
    [[]],
  ])("tells whether %j give an outline as reading them does", (lines) => {
    expect(hasEmpPartGeometry(lines)).toBe(parseEmpPartGeometry(lines).length > 0);
  });

  it("reads a label too long to be a finite number as the field reader does: no point", () => {
    // One space apart, the line took the fast reading, which kept Infinity as the loop label.
    const label = "9".repeat(400);
    expect(parseEmpPartGeometry([`${label} 1 2 0`, "0 3 4 0"])).toEqual(parseEmpPartGeometry([`${label}\t1\t2\t0`, "0 3 4 0"]));
    expect(parseEmpPartGeometry([`${label} 1 2 0`, "0 3 4 0"])).toEqual([[{ x: 3, y: 4, angle: 0, id: 0 }]]);
  });
});
