import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import * as XLSX from "@e965/xlsx";
import { describe, expect, it, vi } from "vitest";

import { HOSTILE_NAMES } from "../hostileNames";
import { buildExportTestProject } from "../testProject";
import { exportActiveComponentsExcelAsync, powerListFileName, thermalModelId } from "./powerList";

async function exportProject(project = buildExportTestProject(), sourceFileName: string | null = "board.emn") {
  const saved: { blob: Blob; fileName: string }[] = [];
  const addLog = vi.fn();
  await exportActiveComponentsExcelAsync(project, sourceFileName, addLog, (blob, fileName) => saved.push({ blob, fileName }));
  return { saved, logs: addLog.mock.calls.map(([message, level]) => `${level}: ${message}`) };
}

/** Rows of a comma-separated text whose fields may be double-quoted with line breaks inside. */
function parseCsv(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let field = "";
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') (field += '"'), i++;
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ",") row.push(field), (field = "");
    else if (c === "\n") row.push(field), rows.push(row), (row = []), (field = "");
    else if (c !== "\r") field += c;
  }
  if (field !== "" || row.length > 0) row.push(field), rows.push(row);
  return rows;
}

function withParts() {
  const project = buildExportTestProject();
  project.parts["QFN"].thermalModelPath = "C:\\models/sub\\U1.model.csi";
  project.parts["RES"].rjbKPerW = 12.5;
  return project;
}

describe("solver power-list workbook", () => {
  it("writes one sheet with headers, units and a row per active component", async () => {
    const { saved, logs } = await exportProject(withParts());
    expect(saved.map((s) => s.fileName)).toEqual(["board_floefd.xlsx"]);
    expect(saved[0].blob.type).toBe("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    expect(logs).toEqual(["info: Exporting FloEFD EDA Bridge Excel...", "success: FloEFD Excel export complete. Exported 6 active components."]);

    const book = XLSX.read(new Uint8Array(await saved[0].blob.arrayBuffer()), { type: "array", cellStyles: true });
    expect(book.SheetNames).toEqual(["Active Components"]);
    const sheet = book.Sheets["Active Components"];
    const rows = XLSX.utils.sheet_to_json<unknown[]>(sheet, { header: 1, defval: null });
    expect(rows[0]).toEqual([
      "Reference Designator",
      "Thermal Model ID",
      "Model Type",
      "Filtered",
      "Max T. Junction",
      "Max T. Case",
      "Resistance J/B",
      "Resistance J/C",
      "Power",
    ]);
    expect(rows[1]).toEqual(["", "", "", "", "degC", "degC", "K/W", "K/W", "W"]);
    expect(rows.slice(2).map((r) => r[0])).toEqual(["U1", "U2", "R1", "C&1", "D1", "M1"]);
    expect(rows[2]).toEqual(["U1", "U1.model", "2Resistor", 0, 125, 75, 12.5, 3, 0.25]);
    // rjb only: a simple model with the "none" resistance for J/C; power absent reads 0.
    expect(rows[4]).toEqual(["R1", "", "Simple", 0, 90, 75, 12.5, 1e10, -1]);
    expect(rows[5].slice(8)).toEqual([0]);
    expect(sheet["A3"].t).toBe("s");
    expect(sheet["I3"].t).toBe("n");
    expect(sheet["!cols"]?.map((c) => c.wch)).toEqual([20, 18, 14, 10, 16, 14, 16, 16, 10]);
  });

  it.each([
    ["no project", null, "error: No project data available for Excel export."],
    ["only inactive instances", "inactive", "error: No active components available for Excel export."],
  ])("downloads nothing for %s", async (_name, kind, line) => {
    const project = kind === null ? null : buildExportTestProject();
    if (project) for (const key of Object.keys(project.instances)) project.instances[key].active = false;
    const { saved, logs } = await exportProject(project as never);
    expect(saved).toEqual([]);
    expect(logs.at(-1)).toBe(line);
  });

  it.each([
    ["board.emn", "board_floefd.xlsx"],
    ["  board.rev.emn ", "board.rev_floefd.xlsx"],
    [null, "active_components_floefd.xlsx"],
    [".emn", "active_components_floefd.xlsx"],
  ])("names the file of %s %s", (source, expected) => {
    expect(powerListFileName(source)).toBe(expected);
  });

  it.each([
    ["C:\\models\\U1.model.csi", "U1.model"],
    ["/srv/models/U2.csi", "U2"],
    ["   ", ""],
    [undefined, ""],
  ])("reads the model id of %s as %s", (value, expected) => {
    expect(thermalModelId(value)).toBe(expected);
  });

  // What LibreOffice reads back of each name; a carriage return is a line break, written as a line feed.
  const READ_BACK: Record<string, string> = { "a carriage return": "Q\n5", "CR LF": "T\n7", "U+0001": "X_8" };

  const soffice = spawnSync("soffice", ["--version"], { stdio: "ignore" }).error === undefined;
  it.skipIf(!soffice)("opens in LibreOffice with every hostile name read back as written", async () => {
    const project = withParts();
    const template = project.instances["U1"];
    HOSTILE_NAMES.forEach(([, text], i) => {
      project.instances[`H${i}`] = { ...template, refDes: text };
    });
    project.parts["QFN"].thermalModelPath = `/models/${HOSTILE_NAMES[5][1]}${HOSTILE_NAMES[8][1]}.csi`;
    const { saved } = await exportProject(project);
    const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-xlsx-"));
    try {
      const file = path.join(folder, saved[0].fileName);
      writeFileSync(file, new Uint8Array(await saved[0].blob.arrayBuffer()));
      // Comma-separated, double-quoted, UTF-8.
      const run = spawnSync(
        "soffice",
        [`-env:UserInstallation=file://${folder}/profile`, "--headless", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", folder, file],
        // A first start makes the profile, which takes minutes on a loaded machine.
        { encoding: "utf8", timeout: 280_000 },
      );
      expect(run.status, run.stderr).toBe(0);
      const csv = parseCsv(readFileSync(path.join(folder, "board_floefd.csv"), "utf8"));
      expect(csv[0].join(",")).toBe("Reference Designator,Thermal Model ID,Model Type,Filtered,Max T. Junction,Max T. Case,Resistance J/B,Resistance J/C,Power");
      expect(csv).toHaveLength(8 + HOSTILE_NAMES.length);
      expect(csv[2].join(",")).toBe("U1,Q\n5X_8,2Resistor,0,125,75,12.5,3,0.25");
      expect(csv.slice(8).map((row) => row[0])).toEqual(HOSTILE_NAMES.map(([label, text]) => READ_BACK[label] ?? text));
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }, 300_000);
});
