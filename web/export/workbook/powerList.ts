// The solver's power-list workbook: the active components with their thermal model identifier,
// resistances, temperature limits and power, in the sheet layout FloEFD's EDA Bridge reads.
import { saveAs } from "file-saver";

import { errorText } from "@/shell/errorText";
import { loadXlsx } from "@/library/workbook";
import { finiteOr } from "@/project/numbers";
import { instancePowerW } from "@/project/power";
import type { PartDefinition, PcbProject } from "@/project/types";
import type { LogLevel } from "@/shell/menuLogger";
import { toast } from "@/shell/toast";

type AddLog = (message: string, level: LogLevel) => void;

import { collectActiveComponents } from "../ecxml/components";
import { downloadUnderFreeName, showDownloadToast, type SaveDownload } from "@/shell/download";
import { ACTIVATE_COMPONENTS_HINT, NO_BOARD_LOADED, showExportRefused } from "../exportNotices";
import { stripLastExtension } from "../fileNames";

export const WORKBOOK_MEDIA_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
export const POWER_LIST_SHEET = "Active Components";

export const POWER_LIST_COLUMNS = [
  { header: "Reference Designator", unit: "", width: 20 },
  { header: "Thermal Model ID", unit: "", width: 18 },
  { header: "Model Type", unit: "", width: 14 },
  { header: "Filtered", unit: "", width: 10 },
  { header: "Max T. Junction", unit: "degC", width: 16 },
  { header: "Max T. Case", unit: "degC", width: 14 },
  { header: "Resistance J/B", unit: "K/W", width: 16 },
  { header: "Resistance J/C", unit: "K/W", width: 16 },
  { header: "Power", unit: "W", width: 10 },
] as const;

export type PowerListHeader = (typeof POWER_LIST_COLUMNS)[number]["header"];
export type ActiveComponentRow = Record<PowerListHeader, string | number>;

const NO_RESISTANCE = 1e10;

function isSet(value: unknown): boolean {
  return value !== undefined && value !== null && !(typeof value === "string" && value.trim() === "");
}

/** The model file's name without folders and without its last extension. */
export function thermalModelId(path: string | undefined): string {
  const trimmed = (path ?? "").trim();
  if (trimmed === "") return "";
  return stripLastExtension(trimmed.slice(Math.max(trimmed.lastIndexOf("/"), trimmed.lastIndexOf("\\")) + 1));
}

export function buildActiveComponentRows(project: PcbProject): ActiveComponentRow[] {
  return collectActiveComponents(project).map(({ instance, part }) => {
    const p: Partial<PartDefinition> = part ?? {};
    return {
      "Reference Designator": String(instance.refDes ?? ""),
      "Thermal Model ID": thermalModelId(p.thermalModelPath),
      "Model Type": isSet(p.rjbKPerW) && isSet(p.rjcKPerW) ? "2Resistor" : "Simple",
      Filtered: 0,
      "Max T. Junction": finiteOr(p.tjLimitC, 90),
      "Max T. Case": finiteOr(p.tcLimitC, 75),
      "Resistance J/B": finiteOr(p.rjbKPerW, NO_RESISTANCE),
      "Resistance J/C": finiteOr(p.rjcKPerW, NO_RESISTANCE),
      Power: instancePowerW(instance, part) ?? 0,
    };
  });
}

// The workbook writer stores a character XML cannot hold as an "_xHHHH_" escape, which
// spreadsheet readers show as those seven characters: a carriage return becomes a line feed
// (which a cell holds as it is), every other control character, and the two non-characters
// U+FFFE and U+FFFF, an underscore.
const CELL_LINE_BREAK = /\r\n?/g;
const CELL_CONTROL = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f\ufffe\uffff]/g;

/** A text cell's content as a spreadsheet reads it back. */
export function workbookCellText(text: string): string {
  return text.replace(CELL_LINE_BREAK, "\n").replace(CELL_CONTROL, "_");
}

const cellValue = (value: string | number) => (typeof value === "string" ? workbookCellText(value) : value);

export async function exportComponentsExcel(rows: readonly ActiveComponentRow[]): Promise<Blob> {
  const XLSX = await loadXlsx();
  const table: (string | number)[][] = [POWER_LIST_COLUMNS.map((c) => c.header), POWER_LIST_COLUMNS.map((c) => c.unit)];
  for (const row of rows) table.push(POWER_LIST_COLUMNS.map((c) => cellValue(row[c.header])));
  const sheet = XLSX.utils.aoa_to_sheet(table);
  sheet["!cols"] = POWER_LIST_COLUMNS.map((c) => ({ wch: c.width }));
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, sheet, POWER_LIST_SHEET);
  const bytes = XLSX.write(book, { bookType: "xlsx", type: "array" }) as ArrayBuffer;
  return new Blob([bytes], { type: WORKBOOK_MEDIA_TYPE });
}

export function powerListFileName(sourceFileName: string | null | undefined): string {
  const base = stripLastExtension((sourceFileName ?? "").trim());
  return `${base === "" ? "active_components" : base}_floefd.xlsx`;
}

/** The file handed to the web view; a seam for tests. */
export type SaveFile = SaveDownload;

async function runExcelExport(project: PcbProject | null, sourceFileName: string | null | undefined, addLog: AddLog, save: SaveFile) {
  addLog("Exporting FloEFD EDA Bridge Excel...", "info");
  if (!project) {
    addLog("No project data available for Excel export.", "error");
    showExportRefused("Excel export failed", NO_BOARD_LOADED);
    return;
  }
  const rows = buildActiveComponentRows(project);
  if (rows.length === 0) {
    addLog("No active components available for Excel export.", "error");
    showExportRefused("Excel export failed", `No component is active. ${ACTIVATE_COMPONENTS_HINT}`);
    return;
  }
  try {
    const blob = await exportComponentsExcel(rows);
    const fileName = await downloadUnderFreeName(blob, powerListFileName(sourceFileName), save);
    addLog(`FloEFD Excel export complete. Exported ${rows.length} active components.`, "success");
    await showDownloadToast("FloEFD Excel export complete", fileName);
  } catch (error) {
    console.error(error);
    addLog(`Excel export error: ${errorText(error)}`, "error");
    toast.error("Excel export failed", { description: errorText(error) });
  }
}

/** Starts the export and returns at once; it reports through its own log lines and toasts. */
export function exportActiveComponentsExcel(
  project: PcbProject | null,
  sourceFileName: string | null | undefined,
  addLog: AddLog,
  save: SaveFile = (blob, fileName) => saveAs(blob, fileName),
): void {
  void runExcelExport(project, sourceFileName, addLog, save);
}

/** The same export, awaited: for callers that wait for it to finish. */
export const exportActiveComponentsExcelAsync = runExcelExport;
