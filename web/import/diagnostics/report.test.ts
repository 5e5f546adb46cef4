import { describe, expect, it } from "vitest";
import { buildEmnDiagnosticsReport, buildEmpDiagnosticsReport, EMPTY_DIAGNOSTICS_REPORT } from "./report";
import type { DiagnosticLevel, ImportDiagnostic } from "./types";

const issue = (level: DiagnosticLevel, code: string, section?: string): ImportDiagnostic => ({
  level,
  code,
  message: "m",
  lineNumber: 1,
  ...(section === undefined ? {} : { section }),
});

describe("board file report", () => {
  it("is absent without issues", () => {
    expect(buildEmnDiagnosticsReport([])).toBeUndefined();
    expect(buildEmnDiagnosticsReport(undefined)).toBeUndefined();
  });

  it("groups by section, code and level, counting each group", () => {
    const report = buildEmnDiagnosticsReport([
      issue("error", "BOARD_COORDINATE_INVALID", "boardOutline"),
      issue("error", "BOARD_COORDINATE_INVALID", "boardOutline"),
      issue("error", "BOARD_COORDINATE_INVALID", "placeKeepout"),
      issue("error", "BOARD_COORDINATE_INVALID", "boardOutline"),
    ]);
    expect(report).toEqual({
      total: 4,
      warningCount: 0,
      errorCount: 4,
      groups: [
        {
          section: "boardOutline",
          code: "BOARD_COORDINATE_INVALID",
          level: "error",
          count: 3,
          suggestion: "Use valid numeric x/y coordinates for board outline.",
        },
        {
          section: "placeKeepout",
          code: "BOARD_COORDINATE_INVALID",
          level: "error",
          count: 1,
          suggestion: "Use valid numeric x/y coordinates for board outline.",
        },
      ],
    });
  });

  it("files issues without section or code under global and UNCLASSIFIED, with no suggestion for unknown codes", () => {
    const report = buildEmnDiagnosticsReport([issue("warning", ""), issue("warning", "constructor"), issue("info", "__proto__")]);
    expect(report?.groups).toEqual([
      { section: "global", code: "UNCLASSIFIED", level: "warning", count: 1 },
      { section: "global", code: "__proto__", level: "info", count: 1 },
      { section: "global", code: "constructor", level: "warning", count: 1 },
    ]);
    expect(report).toMatchObject({ total: 3, warningCount: 2, errorCount: 0 });
  });

  it("sorts errors first, then by section ignoring letter case, then by code", () => {
    const report = buildEmnDiagnosticsReport([
      issue("warning", "PLACEMENT_SIDE_INVALID", "placementRaw"),
      issue("warning", "DIRECTIVE_UNKNOWN"),
      issue("warning", "B_CODE", "placeRegion"),
      issue("warning", "A_CODE", "placeRegion"),
      issue("error", "HOLE_VALUE_INVALID", "drilledHoles"),
      issue("error", "BOARD_COORDINATE_INVALID", "boardOutline"),
      issue("warning", "PLACEMENT_SIDE_INVALID", "placementRaw"),
    ]);
    expect(report?.groups.map((g) => [g.level, g.section, g.code, g.count])).toEqual([
      ["error", "boardOutline", "BOARD_COORDINATE_INVALID", 1],
      ["error", "drilledHoles", "HOLE_VALUE_INVALID", 1],
      ["warning", "global", "DIRECTIVE_UNKNOWN", 1],
      ["warning", "placementRaw", "PLACEMENT_SIDE_INVALID", 2],
      ["warning", "placeRegion", "A_CODE", 1],
      ["warning", "placeRegion", "B_CODE", 1],
    ]);
  });

  it("keeps one group per level within a section and code", () => {
    const report = buildEmnDiagnosticsReport([issue("warning", "X", "header"), issue("error", "X", "header")]);
    expect(report?.groups.map((g) => g.level)).toEqual(["error", "warning"]);
  });
});

describe("library file report", () => {
  it("is the empty report without issues", () => {
    expect(buildEmpDiagnosticsReport([])).toBe(EMPTY_DIAGNOSTICS_REPORT);
    expect(buildEmpDiagnosticsReport(undefined)).toEqual({ total: 0, warningCount: 0, errorCount: 0, groups: [] });
  });

  it("groups by code and level only, errors first, then by code", () => {
    const report = buildEmpDiagnosticsReport([
      issue("warning", "END_ELECTRICAL_UNEXPECTED"),
      issue("error", "PLACE_REGION_UNCLOSED"),
      issue("error", "ELECTRICAL_DEF_INVALID"),
      issue("error", "PLACE_REGION_UNCLOSED"),
    ]);
    expect(report).toEqual({
      total: 4,
      warningCount: 1,
      errorCount: 3,
      groups: [
        {
          code: "ELECTRICAL_DEF_INVALID",
          level: "error",
          count: 1,
          suggestion: 'Use definition format: "Package" "PartNumber" MM <height>.',
        },
        {
          code: "PLACE_REGION_UNCLOSED",
          level: "error",
          count: 2,
          suggestion: "Add .END_PLACE_REGION before .END_ELECTRICAL or EOF.",
        },
        {
          code: "END_ELECTRICAL_UNEXPECTED",
          level: "warning",
          count: 1,
          suggestion: "Remove unexpected .END_ELECTRICAL or add matching .ELECTRICAL.",
        },
      ],
    });
  });
});
