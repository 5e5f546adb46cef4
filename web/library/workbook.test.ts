import * as XLSX from "@e965/xlsx";
import JSZip from "jszip";
import { describe, expect, it } from "vitest";

import type { PartRecord } from "@/project/libraryRecords";
import { PART_FIELDS, type PartFieldSpec } from "@/project/partFields";
import { partRecord } from "@/testing/hostReplies";
import {
  PART_LIBRARY_COLUMNS,
  buildPartLibraryWorkbook,
  parseExcelFile,
  partToExportRow,
  readSheetRows,
  readWorkbookBytes,
  sheetRowsToImportRows,
} from "./workbook";

function stored(partial: Partial<PartRecord> & { partNumber: string }): PartRecord {
  return partRecord({ createdAt: "2024-05-01 08:30:00", updatedAt: "2024-05-01 08:30:00", ...partial });
}

function workbookFile(rows: unknown[][], bookType: XLSX.BookType = "xlsx", extraSheets: unknown[][][] = []): Blob {
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(rows), "Sheet1");
  extraSheets.forEach((s, i) => XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(s), `Extra${i}`));
  return new Blob([XLSX.write(book, { bookType, type: "array" }) as ArrayBuffer]);
}

/**
 * An .xlsx whose one sheet holds `cells` (address to text or number) under the dimension `ref`.
 * Written by hand: the workbook writer walks every cell of a sheet's declared range.
 */
async function craftedWorkbook(ref: string, cells: Record<string, string | number>): Promise<Blob> {
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet([["x"]]), "Sheet1");
  const zip = await JSZip.loadAsync(XLSX.write(book, { bookType: "xlsx", type: "array" }) as ArrayBuffer);
  const rows = new Map<number, string[]>();
  for (const [address, v] of Object.entries(cells)) {
    const r = XLSX.utils.decode_cell(address).r + 1;
    const cell = typeof v === "number" ? `<c r="${address}"><v>${v}</v></c>` : `<c r="${address}" t="str"><v>${v}</v></c>`;
    const row = rows.get(r);
    if (row) row.push(cell);
    else rows.set(r, [cell]);
  }
  const data = [...rows].map(([r, cs]) => `<row r="${r}">${cs.join("")}</row>`).join("");
  zip.file(
    "xl/worksheets/sheet1.xml",
    `<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="${ref}"/><sheetData>${data}</sheetData></worksheet>`,
  );
  return new Blob([await zip.generateAsync({ type: "arraybuffer" })]);
}

/** "Part Number" in A1, "Power" in XFD1 and a header no alias names in every column between. */
function wideHeader(): Record<string, string> {
  const cells: Record<string, string> = { A1: "Part Number", XFD1: "Power" };
  for (let c = 1; c < 16_383; c++) cells[XLSX.utils.encode_cell({ r: 0, c })] = `Note ${c}`;
  return cells;
}

describe("library workbook", () => {
  it("exports one sheet with the header row and widths, and imports it back without rja", async () => {
    const parts = [
      stored({ partNumber: "LM317T", vendorCode: "TI-317", description: "Regulator", power: 1.5, rja: 50, rjb: 3,
        rjc: 5, tjLimit: 125, tcLimit: 110, packageType: "TO-220", footprint: "TO220-3", height: 9.2,
        materialName: "Silicon", thermalModelPath: "C:\\models\\lm317.step" }),
      stored({ partNumber: "R1", power: 0 }),
    ];
    const bytes = await buildPartLibraryWorkbook(parts.map(partToExportRow));
    expect(bytes.every((b) => Number.isInteger(b) && b >= 0 && b <= 255)).toBe(true);

    const book = XLSX.read(new Uint8Array(bytes), { type: "array", cellStyles: true });
    expect(book.SheetNames).toEqual(["Part Library"]);
    const sheet = book.Sheets["Part Library"]!;
    expect(XLSX.utils.sheet_to_json(sheet, { header: 1 })[0]).toEqual(PART_LIBRARY_COLUMNS.map((c) => c.header));
    expect(sheet["!cols"]?.map((c) => c.wch)).toEqual([14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 20]);
    expect(sheet["D2"]).toMatchObject({ t: "n", v: 1.5 });
    expect(sheet["E3"]).toMatchObject({ t: "s", v: "" });

    const rows = await parseExcelFile(new Blob([new Uint8Array(bytes)]));
    expect(rows).toEqual([
      { partNumber: "LM317T", vendorCode: "TI-317", description: "Regulator", power: 1.5, rjb: 3, rjc: 5,
        tjLimit: 125, tcLimit: 110, packageType: "TO-220", footprint: "TO220-3", height: 9.2,
        materialName: "Silicon", thermalModelPath: "C:\\models\\lm317.step" },
      { partNumber: "R1", power: 0 },
    ]);
    expect(Object.keys(rows[0]!)).toEqual(PART_LIBRARY_COLUMNS.map((c) => c.field));

    const template = XLSX.read(new Uint8Array(await buildPartLibraryWorkbook([])), { type: "array" });
    expect(XLSX.utils.sheet_to_json(template.Sheets["Part Library"]!, { header: 1 })).toHaveLength(1);
  });

  it.each(PART_FIELDS.filter((f) => "workbook" in f).map((f) => [f.library, f] as const))(
    "exports %s under its header and reads it back under each of its aliases",
    (key, f: PartFieldSpec) => {
      const value = f.kind === "number" ? 2.5 : "v 1";
      const column = PART_LIBRARY_COLUMNS.findIndex((c) => c.field === key);
      expect(partToExportRow(stored({ partNumber: "U1", [key]: value }))[column]).toBe(value);
      for (const alias of f.workbook!.aliases) {
        // The number arrives as text, as a sheet typed by hand holds it.
        const cell = f.kind === "number" ? " 2.5 " : value;
        const rows = key === "partNumber" ? [[` ${alias.toUpperCase()} `], ["v 1"]] : [["Part Number", alias.toUpperCase()], ["U1", cell]];
        expect(sheetRowsToImportRows(rows), alias).toEqual([key === "partNumber" ? { partNumber: "v 1" } : { partNumber: "U1", [key]: value }]);
      }
    },
  );

  it.each([
    { name: "capitals", header: "PART NUMBER", found: true },
    { name: "lower case", header: "part number", found: true },
    { name: "surrounding blanks", header: "  Part Number \t", found: true },
    { name: "an alias", header: "PN", found: true },
    { name: "the column name", header: "part_number", found: true },
    { name: "two inner blanks", header: "Part  Number", found: false },
    { name: "another word", header: "Part No", found: false },
  ])("finds the part-number column by header: $name", ({ header, found }) => {
    expect(sheetRowsToImportRows([[header], ["U1"]])).toEqual(found ? [{ partNumber: "U1" }] : []);
  });

  it("reads headers by alias order, cells by kind and skips rows without a part number", () => {
    const rows = sheetRowsToImportRows([
      ["Default Power", "Power", "pn", "Part Number", "Vendor_Code", "Rjb", "Height", "__proto__", "Tj_Limit"],
      [2, 1, null, "A1", 12345, " 4.5 ", "1,5", "x", true],
      [2, null, "B2", "", "", "abc", "1e400", null, "-2.5e1"],
      [null, null, null, "   ", "orphan vendor"],
      [],
      [null, 7, 42],
    ]);
    expect(rows).toEqual([
      { partNumber: "A1", vendorCode: "12345", power: 1, rjb: 4.5, tjLimit: 1 },
      { partNumber: "B2", power: 2, tjLimit: -25 },
      { partNumber: "42", power: 7 },
    ]);
    expect(Object.getPrototypeOf(rows[0])).toBe(Object.prototype);
  });

  it("counts the rows without a part number and those with a number cell that holds no number", () => {
    const read = readSheetRows([
      ["Default Power", "Power", "pn", "Part Number", "Vendor_Code", "Rjb", "Height", "__proto__", "Tj_Limit"],
      [2, 1, null, "A1", 12345, " 4.5 ", "1,5", "x", true],
      [2, null, "B2", "", "", "abc", "1e400", null, "-2.5e1"],
      [null, null, null, "   ", "orphan vendor"],
      [],
      [null, 7, 42, null, null, " ", null],
    ]);
    expect(read.rows.map((r) => r.partNumber)).toEqual(["A1", "B2", "42"]);
    // The blank row is no row; a blank text is no value.
    expect(read.withoutPartNumber).toBe(1);
    expect(read.withUnreadNumber).toBe(2);
    expect(read.firstUnreadNumber).toEqual({ partNumber: "A1", header: "Height", text: "1,5" });
  });

  it("reads a workbook whose one sheet holds nothing as a sheet without rows", async () => {
    const empty = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(empty, XLSX.utils.aoa_to_sheet([]), "Sheet1");
    const bytes = new Uint8Array(XLSX.write(empty, { bookType: "xlsx", type: "array" }) as ArrayBuffer);
    expect(await readWorkbookBytes(bytes)).toEqual({ sheets: true, rows: [], withoutPartNumber: 0, withUnreadNumber: 0 });
  });

  it("takes the first sheet only, of .xlsx and .xls alike, and has nothing for a power-list workbook", async () => {
    const library = [["Part Number", "Power (W)", "Material"], ["Q1", 0.75, "Silicon"]];
    const second = [["Part Number"], ["IGNORED"]];
    for (const bookType of ["xlsx", "biff8"] as const) {
      expect(await parseExcelFile(workbookFile(library, bookType, [second]))).toEqual([
        { partNumber: "Q1", power: 0.75, materialName: "Silicon" },
      ]);
    }
    expect(await parseExcelFile(workbookFile([], "xlsx", [second]))).toEqual([]);
    const powerList = [["Reference", "Power[W]", "Description"], ["U1", 1.2, "MCU"]];
    expect(await parseExcelFile(workbookFile(powerList))).toEqual([]);
  });

  // A few kilobytes may declare all 16,384 columns and 1,048,576 rows: a grid of every declared
  // cell took minutes and gigabytes.
  it.each<{ name: string; cells: Record<string, string | number>; ref: string }>([
    { name: "a dimension of every cell a sheet can have", cells: { A1: "Part Number", B1: "Power", A2: "P1", B2: 2 }, ref: "A1:XFD1048576" },
    { name: "cells at the far corners", cells: { A1: "Part Number", XFD1: "Power", A1048576: "P1", XFD1048576: 2 }, ref: "A1:XFD1048576" },
    { name: "a header row of 16,384 cells over a far row", cells: { ...wideHeader(), A1048576: "P1", XFD1048576: 2 }, ref: "A1:XFD1048576" },
  ])("reads only the cells held, for $name", async ({ cells, ref }) => {
    expect(await parseExcelFile(await craftedWorkbook(ref, cells))).toEqual([{ partNumber: "P1", power: 2 }]);
  });

  it("fails with the reader's error for a file that is not a workbook", async () => {
    await expect(parseExcelFile(new Blob([new Uint8Array([0x50, 0x4b, 0x03, 0x04, 1, 2, 3])]))).rejects.toBeTruthy();
  });
});
