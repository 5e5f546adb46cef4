// The library workbook: one sheet "Part Library" with a fixed header row. Export and template
// write it; the import reads any workbook's first sheet and finds columns by header aliases.
import type { WorkSheet } from "@e965/xlsx";

import type { PartRecord, PartRecordInput } from "@/project/libraryRecords";
import { PART_FIELDS, type PartField } from "@/project/partFields";

type XlsxModule = typeof import("@e965/xlsx");

let xlsxModule: Promise<XlsxModule> | null = null;
/** The workbook library is large; it loads on first use. */
export function loadXlsx(): Promise<XlsxModule> {
  xlsxModule ??= import("@e965/xlsx").catch((error: unknown) => {
    xlsxModule = null;
    throw error;
  });
  return xlsxModule;
}

export const PART_LIBRARY_SHEET = "Part Library";

type WorkbookField = Extract<PartField, { workbook: object }>;
type ExportField = WorkbookField["library"];
const WORKBOOK_FIELDS: readonly WorkbookField[] = PART_FIELDS.filter((f): f is WorkbookField => "workbook" in f);

/** Header and field of every column, in sheet order (`rja` has no column). */
export const PART_LIBRARY_COLUMNS: ReadonlyArray<{ header: string; field: ExportField }> = WORKBOOK_FIELDS.map((f) => ({
  header: "header" in f.workbook ? f.workbook.header : f.label,
  field: f.library,
}));

/** For each field, the header texts (trimmed, lower case) that name its column, tried in order. */
export const PART_IMPORT_HEADER_ALIASES: ReadonlyArray<readonly [ExportField, readonly string[]]> = WORKBOOK_FIELDS.map(
  (f) => [f.library, f.workbook.aliases] as const,
);

const NUMBER_FIELDS: ReadonlySet<ExportField> = new Set(WORKBOOK_FIELDS.filter((f) => f.kind === "number").map((f) => f.library));

export type CellValue = string | number | boolean;

/** The 13 cells of a stored part, in column order; an absent value is an empty text. */
export function partToExportRow(part: PartRecord): CellValue[] {
  return PART_LIBRARY_COLUMNS.map(({ field }) => part[field] ?? "");
}

/** The `.xlsx` bytes of the workbook holding `rows` under the header row (none: the template). */
export async function buildPartLibraryWorkbook(rows: CellValue[][]): Promise<number[]> {
  const XLSX = await loadXlsx();
  const sheet = XLSX.utils.aoa_to_sheet([PART_LIBRARY_COLUMNS.map((c) => c.header), ...rows]);
  sheet["!cols"] = PART_LIBRARY_COLUMNS.map((c) => ({ wch: Math.max(c.header.length + 2, 14) }));
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, sheet, PART_LIBRARY_SHEET);
  const out = XLSX.write(book, { bookType: "xlsx", type: "array" }) as ArrayBuffer;
  return Array.from(new Uint8Array(out));
}

const DECIMAL = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/;

function toNumber(raw: CellValue): number | undefined {
  if (typeof raw === "boolean") return raw ? 1 : 0;
  if (typeof raw === "number") return Number.isFinite(raw) ? raw : undefined;
  const text = raw.trim();
  if (!DECIMAL.test(text)) return undefined;
  const n = Number(text);
  return Number.isFinite(n) ? n : undefined;
}

function isFilled(cell: unknown): cell is CellValue {
  return (
    (typeof cell === "string" && cell !== "") ||
    (typeof cell === "number" && !Number.isNaN(cell)) ||
    typeof cell === "boolean"
  );
}

/** A cell of a number column that holds no number: its row's part number, its header, its text. */
export interface UnreadNumber {
  partNumber: string;
  header: string;
  text: string;
}

/** What a sheet's rows gave: the import rows, and what was passed over and why. */
export interface SheetRead {
  rows: PartRecordInput[];
  /** Rows holding cells but no part number: not imported. */
  withoutPartNumber: number;
  /** Rows imported without a number cell that holds no number; the first such cell. */
  withUnreadNumber: number;
  firstUnreadNumber?: UnreadNumber;
}

/**
 * Turns a sheet's rows (arrays of cell values, the first row the headers) into import rows and
 * counts what it passes over. Columns are matched by index, so no header text ever becomes an
 * object key.
 */
export function readSheetRows(sheetRows: ReadonlyArray<ReadonlyArray<unknown>>): SheetRead {
  const read: SheetRead = { rows: [], withoutPartNumber: 0, withUnreadNumber: 0 };
  if (sheetRows.length === 0) return read;
  const headerCells = Array.from(sheetRows[0], (h) => (isFilled(h) ? String(h).trim() : null));
  const headers = headerCells.map((h) => h?.toLowerCase() ?? null);
  // For each field, the candidate column indices: alias by alias, then in column order.
  const candidates = PART_IMPORT_HEADER_ALIASES.map(
    ([field, aliases]) =>
      [field, aliases.map((alias) => headers.flatMap((h, i) => (h === alias ? [i] : [])))] as const,
  );

  for (let r = 1; r < sheetRows.length; r++) {
    const row = sheetRows[r] ?? [];
    if (!row.some(isFilled)) continue;
    const values = new Map<ExportField, { cell: CellValue; column: number }>();
    for (const [field, perAlias] of candidates) {
      for (const columns of perAlias) {
        const col = columns.find((c) => isFilled(row[c]));
        if (col !== undefined) {
          values.set(field, { cell: row[col] as CellValue, column: col });
          break;
        }
      }
    }
    const partNumber = values.has("partNumber") ? String(values.get("partNumber")!.cell).trim() : "";
    if (partNumber === "") {
      read.withoutPartNumber++;
      continue;
    }
    const record: PartRecordInput = { partNumber };
    let unread: UnreadNumber | undefined;
    for (const { field } of PART_LIBRARY_COLUMNS) {
      if (field === "partNumber" || !values.has(field)) continue;
      const { cell: raw, column } = values.get(field)!;
      if (NUMBER_FIELDS.has(field)) {
        const n = toNumber(raw);
        if (n !== undefined) (record as unknown as Record<string, unknown>)[field] = n;
        else if (String(raw).trim() !== "") unread ??= { partNumber, header: headerCells[column] ?? "", text: String(raw) };
      } else {
        const text = String(raw);
        if (text !== "") (record as unknown as Record<string, unknown>)[field] = text;
      }
    }
    if (unread) {
      read.withUnreadNumber++;
      read.firstUnreadNumber ??= unread;
    }
    read.rows.push(record);
  }
  return read;
}

/** The import rows of a sheet's rows (see `readSheetRows`). */
export function sheetRowsToImportRows(sheetRows: ReadonlyArray<ReadonlyArray<unknown>>): PartRecordInput[] {
  return readSheetRows(sheetRows).rows;
}

const ALIAS_HEADERS: ReadonlySet<string> = new Set(PART_IMPORT_HEADER_ALIASES.flatMap(([, aliases]) => aliases));
const SHEET_ROWS = { header: 1, raw: true, blankrows: true, defval: null } as const;

/**
 * The rows `sheetRowsToImportRows` reads, as `sheet_to_json` gives them, of only the cells that
 * bear on the import: the columns whose first-row header is an alias, and the rows holding a cell
 * in one of them, moved together. The range a sheet declares may be far larger than the cells it
 * holds (a few kilobytes can declare, or hold cells at the corners of, every row and column a
 * sheet can have), and a grid of that whole range took minutes and gigabytes.
 */
function importSheetRows(XLSX: XlsxModule, sheet: WorkSheet): unknown[][] {
  const ref = sheet["!ref"];
  if (!ref) return [];
  const range = XLSX.utils.decode_range(ref);
  const byRow = new Map<number, { c: number; address: string }[]>();
  let lastHeaderColumn = -1;
  for (const address of Object.keys(sheet)) {
    if (address.startsWith("!")) continue;
    const { r, c } = XLSX.utils.decode_cell(address);
    if (r < range.s.r || r > range.e.r || c < range.s.c || c > range.e.c) continue;
    let cells = byRow.get(r);
    if (cells === undefined) byRow.set(r, (cells = []));
    cells.push({ c, address });
    if (r === range.s.r) lastHeaderColumn = Math.max(lastHeaderColumn, c);
  }
  if (lastHeaderColumn < 0) return [];
  // The header row alone, as the whole sheet would give it.
  const headerRange = { s: range.s, e: { r: range.s.r, c: lastHeaderColumn } };
  const header = XLSX.utils.sheet_to_json<unknown[]>(sheet, { ...SHEET_ROWS, range: headerRange })[0] ?? [];
  const kept = new Map<number, number>();
  header.forEach((h, i) => {
    if (isFilled(h) && ALIAS_HEADERS.has(String(h).trim().toLowerCase())) kept.set(range.s.c + i, kept.size);
  });
  if (kept.size === 0) return [];
  const compact: WorkSheet = {};
  let rows = 0;
  for (const r of [...byRow.keys()].sort((a, b) => a - b)) {
    // The header row comes first: it holds a cell of every kept column.
    const cells = byRow.get(r)!.filter((cell) => kept.has(cell.c));
    if (cells.length === 0) continue;
    for (const { c, address } of cells) compact[XLSX.utils.encode_cell({ r: rows, c: kept.get(c)! })] = sheet[address];
    rows++;
  }
  compact["!ref"] = XLSX.utils.encode_range({ s: { r: 0, c: 0 }, e: { r: rows - 1, c: kept.size - 1 } });
  return XLSX.utils.sheet_to_json<unknown[]>(compact, SHEET_ROWS);
}

/** What a workbook gave the import: `sheets` false when it holds no sheet at all. */
export interface WorkbookRead extends SheetRead {
  sheets: boolean;
}

/** Reads the first sheet of `.xlsx` or `.xls` bytes; throws the reader's error. */
export async function readWorkbookBytes(bytes: Uint8Array): Promise<WorkbookRead> {
  const XLSX = await loadXlsx();
  const book = XLSX.read(bytes, { type: "array" });
  const first = book.SheetNames[0];
  const sheet = first === undefined ? undefined : book.Sheets[first];
  if (!sheet) return { sheets: false, rows: [], withoutPartNumber: 0, withUnreadNumber: 0 };
  return { sheets: true, ...readSheetRows(importSheetRows(XLSX, sheet)) };
}

/** The import rows of the first sheet of an `.xlsx` or `.xls` file; fails with the reader's error. */
export async function parseExcelFile(file: Blob): Promise<PartRecordInput[]> {
  return (await readWorkbookBytes(new Uint8Array(await file.arrayBuffer()))).rows;
}
