import { describe, expect, it, vi } from "vitest";
import { buildEmptyDialogData, buildIdfDialogData, buildOdbDialogData, odbDiagnosticsFileName } from "./dialogData";
import { defaultExportDiagnostics, exportDiagnosticsJson, type JsonDownloadIo } from "./downloadJson";
import { describeDiagnostics } from "./DiagnosticsDialog";
import { buildOdbDiagnosticsExportPayload } from "./odbPayload";

vi.mock("@/shell/toast", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

const textFile = (name: string, text: string) => ({ name, text: async () => text });
const EMN = [
  ".HEADER",
  'BOARD_FILE 3.0 "Hand Tool 1.0" 2024/01/01.10:00:00 1',
  '"board" MM',
  ".END_HEADER",
  ".BOARD_OUTLINE",
  "1.6",
  "0 0 0 0",
  "0 10 0 0",
  "0 x 5 0",
  "0 0 0 0",
  ".END_BOARD_OUTLINE",
  ".WHATEVER",
  "",
].join("\n");

function fakeIo() {
  const saved: { name: string; text: Promise<string> }[] = [];
  const io: JsonDownloadIo = {
    save: (blob, name) => saved.push({ name, text: blob.text() }),
    downloadsFolder: async () => "/home/u/Downloads",
    openFolder: () => {},
  };
  return { io, saved };
}

describe("diagnostics dialog data", () => {
  it("describes the empty state and names its export diagnostics.json", () => {
    const data = buildEmptyDialogData();
    expect(describeDiagnostics(data)).toBe("0 issue(s): 0 info, 0 warning(s), 0 error(s)");
    expect(data.filename).toBe("diagnostics.json");
    expect(data.metadata.map((m) => m.label)).toEqual(["Generated At", "Status"]);
    expect(data.payload).toMatchObject({ message: "No diagnostics available yet. Please import an IDF/ODB file first." });
    expect(describeDiagnostics(null)).toBe("No diagnostics loaded.");
  });

  it.each([
    ["design.tgz", "design_diagnostics.json"],
    ["Job.TAR.GZ", "Job_diagnostics.json"],
    ["board.ZIP", "board_diagnostics.json"],
  ])("names the report of %s %s", (name, file) => expect(odbDiagnosticsFileName(name)).toBe(file));

  it("lists the ODB++ facts and leaves absent ones out of the document", () => {
    const summary = { total: 2, warningCount: 1, errorCount: 0, issues: [{ level: "warning" as const, code: "DRILL_HOLES_MISSING", message: "m" }, { level: "info" as const, code: "HEIGHT_COVERAGE_MISSING", message: "h" }] };
    const data = buildOdbDialogData(summary, "design.tgz", { diagnosticsRunAt: 5, componentCount: 1303, rotationMode: "cw", boardWidth: 152.4, boardHeight: 79.5, boardThickness: 1.6 });
    expect(describeDiagnostics(data)).toBe("2 issue(s): 1 info, 1 warning(s), 0 error(s)");
    const rows = Object.fromEntries(data.metadata.map((m) => [m.label, m.value]));
    expect(rows).toMatchObject({
      Components: "1,303 components", "Rotation Mode": "Remap (360 - angle)", "Board Size": "152.400 x 79.500 mm", "Board Thickness": "1.600 mm",
      "ODB Unit": "UNKNOWN", "Source App": "-", "Height Coverage (Parts)": "-",
    });
    const payload = buildOdbDiagnosticsExportPayload("design.tgz", { boardWidth: 1, diagnosticsRunAt: 2 }, null, new Date(0));
    expect(Object.keys(payload)).toEqual(["schemaVersion", "generatedAt", "sourceFileName", "odb", "diagnostics"]);
    expect(Object.keys(payload.odb)).toEqual(["diagnosticsRunAt", "boardWidth"]);
    expect(payload).toMatchObject({ schemaVersion: "1.1", generatedAt: "1970-01-01T00:00:00.000Z", diagnostics: { total: 0, issues: [] } });
  });

  it("reads an IDF pair again, in the reader's order with their locations", async () => {
    const data = await buildIdfDialogData(textFile("Board.EMN", EMN), null);
    expect(data.title).toBe("IDF Diagnostics");
    expect(data.filename).toBe("Board_diagnostics.json");
    expect(data.issues.map((i) => [i.source, i.code, i.location])).toEqual([
      ["EMN", "DIRECTIVE_UNKNOWN", "L12"],
      ["EMN", "BOARD_COORDINATE_INVALID", "boardOutline:L4"],
    ]);
    expect(Object.fromEntries(data.metadata.map((m) => [m.label, m.value]))).toMatchObject({ "IDF Version": "3.0", "EMP File": "-", Unit: "MM" });
  });
});

describe("diagnostics downloads", () => {
  it("exports the dialog's document as indented JSON under its name, and nothing without data", async () => {
    const { io, saved } = fakeIo();
    const log: string[] = [];
    await exportDiagnosticsJson(buildEmptyDialogData(), (m) => log.push(m), io);
    await exportDiagnosticsJson(null, (m) => log.push(m), io);
    expect(saved.map((s) => s.name)).toEqual(["diagnostics.json"]);
    expect(await saved[0].text).toMatch(/^\{\n  "generatedAt": /);
    expect(log).toEqual(["Diagnostics report exported: diagnostics.json"]);
  });

  it("reports the board file alone away from Home, and refuses without one", async () => {
    const { io, saved } = fakeIo();
    const log: string[] = [];
    await defaultExportDiagnostics({ emnFile: textFile("Board.emn", EMN), empFile: null }, (m) => log.push(m), io);
    const doc = JSON.parse(await saved[0].text);
    expect(saved[0].name).toBe("Board_diagnostics.json");
    expect(doc.sourceFiles).toEqual({ emn: "Board.emn" });
    expect(doc.overall.total).toBe(2);
    await defaultExportDiagnostics({ emnFile: null, empFile: null }, (m) => log.push(m), io);
    expect(log).toEqual(["Diagnostics report exported: Board_diagnostics.json", "No diagnostics available yet. Please import an IDF/ODB file first."]);
  });
});
