import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { readIdfHeaderInfo, readIdfUnitWord, readIdfVersion } from "../idf/header";
import { parseEmn } from "../idf/emn";
import { parseEmpDetailed } from "../idf/emp";
import { buildIdfDiagnosticsExportPayload } from "./idfPayload";

const ZEROS = { total: 0, warningCount: 0, errorCount: 0, groups: [] };

describe("IDF diagnostics document", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2024-05-01T08:30:00Z"));
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("holds both files' issues, reports and header facts, keys in order", () => {
    const emn = parseEmn(
      ['.HEADER', 'BOARD_FILE 3.0 "Tool X" 2024/05/01.08:00:00 1', '"board" THOU', ".END_HEADER", ".PLACEMENT", '"P" "N" "U1"', "1 2 0 0", ".END_PLACEMENT"].join(
        "\n",
      ),
    );
    const emp = parseEmpDetailed(".END_ELECTRICAL");
    const payload = buildIdfDiagnosticsExportPayload({
      emnDiagnostics: emn.diagnostics,
      sourceFileName: "main.emn",
      empDiagnostics: emp.diagnostics,
      empSourceFileName: "main.emp",
      emnHeaderLines: emn.sections.header,
      emnComponentCount: emn.components.length,
      empDefinitionCount: emp.components.length,
    });
    expect(JSON.parse(JSON.stringify(payload))).toEqual({
      schemaVersion: "1.2",
      generatedAt: "2024-05-01T08:30:00.000Z",
      sourceFiles: { emn: "main.emn", emp: "main.emp" },
      idf: { version: "3.0", creationTool: "Tool X", date: "2024/05/01.08:00:00", unit: "THOU", componentCount: 1, empDefinitionCount: 0 },
      overall: { total: 2, warningCount: 2, errorCount: 0 },
      emn: { report: emn.diagnosticsReport, diagnostics: emn.diagnostics },
      emp: { report: emp.diagnosticsReport, diagnostics: emp.diagnostics },
    });
    expect(Object.keys(payload)).toEqual(["schemaVersion", "generatedAt", "sourceFiles", "idf", "overall", "emn", "emp"]);
    expect(Object.keys(payload.idf)).toEqual(["version", "creationTool", "date", "unit", "componentCount", "empDefinitionCount"]);
    expect(Object.keys(payload.emn.diagnostics[0])).toEqual(["level", "code", "message", "lineNumber", "section", "line"]);
  });

  it("leaves out the library file's keys without one, and gives zero reports for files without issues", () => {
    const payload = buildIdfDiagnosticsExportPayload({
      sourceFileName: "clean.emn",
      empSourceFileName: null,
      emnHeaderLines: [],
      emnComponentCount: 0,
      empDefinitionCount: null,
    });
    expect(JSON.stringify(payload)).not.toContain("null");
    expect(payload.sourceFiles).toEqual({ emn: "clean.emn" });
    expect(payload.idf).toEqual({ componentCount: 0 });
    expect(payload.emn).toEqual({ report: ZEROS, diagnostics: [] });
    expect(payload.emp).toEqual({ report: ZEROS, diagnostics: [] });
    expect(payload.overall).toEqual({ total: 0, warningCount: 0, errorCount: 0 });
  });
});

describe("board file header", () => {
  it.each([
    {
      name: "a quoted tool name with date and file version",
      lines: ['BOARD_FILE 3.0 "Sample File Generator" 10/22/96.16:02:44 1'],
      info: { version: "3.0", creationTool: "Sample File Generator", date: "10/22/96.16:02:44" },
    },
    {
      name: "a quoted tool name followed by more than a date",
      lines: ['board_file 3.0 "Gen" 10/22/96 16:02 x'],
      info: { version: "3.0", creationTool: "Gen" },
    },
    { name: "a record without a tool name", lines: ["BOARD_FILE 3.0"], info: {} },
    { name: "an empty quoted tool name", lines: ['BOARD_FILE 3.0 "" 10/22/96'], info: {} },
    {
      name: "a bare tool name",
      lines: ["BOARD_FILE 3.0 SampleGen 10/22/96.16:02:44 1"],
      info: { version: "3.0", creationTool: "SampleGen", date: "10/22/96.16:02:44" },
    },
    { name: "a bare tool name without date", lines: ["BOARD_FILE 3.0 SampleGen"], info: { version: "3.0", creationTool: "SampleGen" } },
    { name: "a bare tool name with blanks", lines: ["BOARD_FILE 3.0 Sample File Generator 10/22/96 1"], info: {} },
    {
      name: "two file records, the later winning",
      lines: ['BOARD_FILE 2.0 "Old" d1 1', 'BOARD_FILE 3.0 "New"'],
      info: { version: "3.0", creationTool: "New", date: "d1" },
    },
    { name: "a quoted board name and unit", lines: ["", '  "my board"  mm  '], info: { unit: "MM" } },
    { name: "a bare board name and unit", lines: ["sample_board THOU"], info: { unit: "THOU" } },
    { name: "a bare board name with blanks", lines: ["my board THOU"], info: { unit: "THOU" } },
    { name: "the first unit line winning", lines: ['"a" MM', '"b" THOU'], info: { unit: "MM" } },
    { name: "a board record without unit", lines: ['"board"', "board", '"board" 25'], info: {} },
    { name: "a quoted line that does not end with a quoted name and unit", lines: ['"" MM', 'board "MM"'], info: {} },
  ])("reads $name", ({ lines, info }) => {
    expect(readIdfHeaderInfo(lines)).toEqual(info);
  });

  it("reads nothing from no lines", () => {
    expect(readIdfHeaderInfo([])).toEqual({});
    expect(readIdfUnitWord(undefined)).toBeUndefined();
    expect(readIdfVersion(undefined)).toBeUndefined();
  });

  it("reads the unit word beside the file record, and the version from the last record that has one", () => {
    const lines = ['BOARD_FILE 2.0 "A" d 1', "board_file 3.0 B", "BOARD_FILE", 'BOARD_FILE "x" MM', "sample_board THOU"];
    expect(readIdfVersion(lines)).toBe('"x"');
    expect(readIdfUnitWord(lines)).toBe("THOU");
    expect(readIdfVersion(["BOARD_FILE 3.0 Gen d 1", "BOARD_FILE"])).toBe("3.0");
  });
});
