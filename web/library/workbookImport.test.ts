import * as XLSX from "@e965/xlsx";
import { describe, expect, it, vi } from "vitest";

import type { PartImportResult, PartRecordInput } from "@/project/libraryRecords";
import type { ImportBatchPlace } from "./native";
import type { WorkbookRead } from "./workbook";
import { importResultText, importWorkbookFile, type ImportProgress } from "./workbookImport";

vi.mock("./native", () => ({ importPartRows: vi.fn() }));

const read = (partial: Partial<WorkbookRead>): WorkbookRead => ({
  sheets: true, rows: [], withoutPartNumber: 0, withUnreadNumber: 0, ...partial,
});

function workbookFile(name: string, rows: unknown[][]): File {
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(rows), "Sheet1");
  return new File([XLSX.write(book, { bookType: "xlsx", type: "array" }) as ArrayBuffer], name);
}

/** Bytes that are no workbook, the same on every run. */
function noiseFile(name: string, size: number): File {
  const bytes = new Uint8Array(size);
  let x = 12345;
  for (let i = 0; i < size; i++) bytes[i] = (x = (x * 1103515245 + 12345) >>> 0) >>> 24;
  return new File([bytes], name);
}

/** A library that holds `stored` and answers as the host does: one part per exact number. */
function library(stored: string[]) {
  const held = new Map<string, PartRecordInput>(stored.map((n) => [n, { partNumber: n }]));
  const calls: number[] = [];
  const places: Array<ImportBatchPlace | undefined> = [];
  const importRows = async (rows: PartRecordInput[], place?: ImportBatchPlace): Promise<PartImportResult> => {
    calls.push(rows.length);
    places.push(place);
    const before = new Set(held.keys());
    const written = new Set<string>();
    for (const r of rows) {
      held.set(r.partNumber, r);
      written.add(r.partNumber);
    }
    const replaced = [...written].filter((n) => before.has(n)).length;
    return { imported: written.size, message: `Imported ${written.size} parts`, added: written.size - replaced, replaced };
  };
  return { importRows, calls, places, held };
}

describe("the workbook import's result text", () => {
  const unread = { partNumber: "Q7", header: "Default Power", text: "n/a" };
  it.each([
    { name: "nothing readable", read: read({}), counts: [0, 0, 0], text: "No sheet or row of team.xlsx could be read. Nothing was imported." },
    { name: "no sheet at all", read: read({ sheets: false }), counts: [0, 0, 0], text: "No sheet or row of team.xlsx could be read. Nothing was imported." },
    { name: "added and replaced", read: read({ rows: [{ partNumber: "A" }] }), counts: [3, 2, 1], text: "Imported 3 parts: 2 added, 1 replaced." },
    { name: "one part", read: read({ rows: [{ partNumber: "A" }] }), counts: [1, 0, 1], text: "Imported 1 part: 0 added, 1 replaced." },
    {
      name: "rows without a part number only",
      read: read({ withoutPartNumber: 2 }),
      counts: [0, 0, 0],
      text: "Imported 0 parts: 0 added, 0 replaced.\nSkipped 2 rows without a part number.",
    },
    {
      name: "a skipped row and a value left out",
      read: read({ rows: [{ partNumber: "Q7" }], withoutPartNumber: 1, withUnreadNumber: 1, firstUnreadNumber: unread }),
      counts: [1, 1, 0],
      text: 'Imported 1 part: 1 added, 0 replaced.\nSkipped 1 row without a part number.\n1 row held a value that is not a number, which was left out (Default Power "n/a" of Q7).',
    },
    {
      name: "many values left out, large counts",
      read: read({ rows: [{ partNumber: "Q7" }], withUnreadNumber: 1200, firstUnreadNumber: unread }),
      counts: [1_000_000, 999_000, 1000],
      text: 'Imported 1,000,000 parts: 999,000 added, 1,000 replaced.\n1,200 rows held a value that is not a number, which was left out (Default Power "n/a" of Q7, and others).',
    },
  ])("$name", ({ read: r, counts: [imported, added, replaced], text }) => {
    expect(importResultText("team.xlsx", r, { imported: imported!, added: added!, replaced: replaced! })).toBe(text);
  });
});

describe("importWorkbookFile", () => {
  const here = () => null;

  it.each([
    { name: "random bytes named .xls", file: () => noiseFile("random.xls", 4096) },
    { name: "an empty workbook", file: () => workbookFile("empty.xlsx", []) },
    { name: "a header row alone", file: () => workbookFile("empty.xlsx", [["Part Number", "Power"]]) },
    { name: "no file content", file: () => new File([], "empty.xlsx") },
  ])("says that no sheet or row could be read, and stores nothing, for $name", async ({ file }) => {
    const lib = library([]);
    const f = file();
    const text = await importWorkbookFile(f, () => {}, { importRows: lib.importRows, createWorker: here });
    expect(text).toBe(`No sheet or row of ${f.name} could be read. Nothing was imported.`);
    expect(lib.calls).toEqual([]);
  });

  it("names the reader's reason when the file is a broken workbook", async () => {
    const broken = new File([new Uint8Array([0x50, 0x4b, 0x03, 0x04, 1, 2, 3])], "broken.xlsx");
    const text = await importWorkbookFile(broken, () => {}, { importRows: library([]).importRows, createWorker: here });
    expect(text).toMatch(/^No sheet or row of broken\.xlsx could be read: .+\. Nothing was imported\.$/);
  });

  it("counts added, replaced and skipped rows of a team workbook", async () => {
    const lib = library(["U1"]);
    const file = workbookFile("team.xlsx", [
      ["PN", "Default Power", "Rjc"],
      ["U1", 0.8, "2.5"],
      ["", 1, 1],
      ["Q7", "n/a", 4],
      ["R9", 1, 1],
    ]);
    expect(await importWorkbookFile(file, () => {}, { importRows: lib.importRows, createWorker: here })).toBe(
      "Imported 3 parts: 2 added, 1 replaced.\nSkipped 1 row without a part number.\n" +
        '1 row held a value that is not a number, which was left out (Default Power "n/a" of Q7).',
    );
  });

  const BATCH = 4;
  it("stores large workbooks in batches and reports how far it got", async () => {
    const rows = BATCH * 2 + 1;
    const file = workbookFile("big.xlsx", [["Part Number"], ...Array.from({ length: rows }, (_, i) => [`P${i}`])]);
    const lib = library([]);
    const heard: ImportProgress[] = [];
    const text = await importWorkbookFile(file, (p) => heard.push(p), { importRows: lib.importRows, createWorker: here, batchRows: BATCH });
    expect(lib.calls).toEqual([BATCH, BATCH, 1]);
    expect(heard).toEqual([
      { stage: "reading" },
      { stage: "storing", done: 0, total: rows },
      { stage: "storing", done: BATCH, total: rows },
      { stage: "storing", done: 2 * BATCH, total: rows },
    ]);
    expect(text).toBe(`Imported ${rows} parts: ${rows} added, 0 replaced.`);
  });

  it("counts parts stored where rows repeat a number, and names numbers that matching reads alike", async () => {
    const lib = library([]);
    const file = workbookFile("dups.xlsx", [
      ["Part Number", "Power"],
      ["DUP1", 1],
      [" DUP1 ", 2],
      ["dup1", 3],
      ["DUP1", 4],
    ]);
    expect(await importWorkbookFile(file, () => {}, { importRows: lib.importRows, createWorker: here })).toBe(
      "Imported 2 parts: 2 added, 0 replaced.\n" +
        "2 rows named the same part number as a later row, surrounding blanks aside (first DUP1): each part keeps the values of its last row.\n" +
        "2 part numbers differ from another only in letter case or quotes (dup1, DUP1): the library stores each as a part of its own, " +
        "but matching a board cannot tell them apart and takes one of them.",
    );
    expect([...lib.held.values()]).toEqual([
      { partNumber: "dup1", power: 3 },
      { partNumber: "DUP1", power: 4 },
    ]);
  });

  it("tells the host where each batch stands among the workbook's rows, repeats merged across batches", async () => {
    const lib = library(["A"]);
    const file = workbookFile("big.xlsx", [["Part Number"], ["A"], ["B"], ["A"], ["C"], ["D"]]);
    const text = await importWorkbookFile(file, () => {}, { importRows: lib.importRows, createWorker: here, batchRows: 2 });
    expect(lib.places).toEqual([
      { importFile: "big.xlsx", rowsBefore: 0, rowsAfter: 3, rowsTotal: 5 },
      { importFile: "big.xlsx", rowsBefore: 3, rowsAfter: 5, rowsTotal: 5 },
    ]);
    expect(text.split("\n")[0]).toBe("Imported 4 parts: 3 added, 1 replaced.");
  });

  it("stops at a failing batch with its reason and what was stored before it", async () => {
    const file = workbookFile("big.xlsx", [["Part Number"], ...Array.from({ length: BATCH + 1 }, (_, i) => [`P${i}`])]);
    const lib = library([]);
    let batches = 0;
    const importRows = async (rows: PartRecordInput[]) => {
      if (++batches === 2) throw new Error("database or disk is full");
      return lib.importRows(rows);
    };
    expect(await importWorkbookFile(file, () => {}, { importRows, createWorker: here, batchRows: BATCH })).toBe(
      `Import failed: database or disk is full. ${BATCH} parts were stored before it.`,
    );
  });

  it("reads in a worker when one starts, and here when its script does not load", async () => {
    const file = workbookFile("team.xlsx", [["Part Number"], ["A1"]]);
    const answered = { onmessage: null as ((e: MessageEvent) => void) | null, posted: 0 };
    const fakeWorker = {
      set onmessage(f: (e: MessageEvent) => void) { answered.onmessage = f; },
      set onerror(_f: unknown) {},
      postMessage() {
        answered.posted++;
        const reply = { ok: true, read: read({ rows: [{ partNumber: "FROM-WORKER" }] }) };
        queueMicrotask(() => answered.onmessage?.({ data: reply } as MessageEvent));
      },
      terminate() {},
    } as unknown as Worker;
    const lib = library([]);
    expect(await importWorkbookFile(file, () => {}, { importRows: lib.importRows, createWorker: () => fakeWorker })).toBe(
      "Imported 1 part: 1 added, 0 replaced.",
    );
    expect(answered.posted).toBe(1);

    let failLoad: ((e: { preventDefault(): void }) => void) | null = null;
    const missing = {
      set onmessage(_f: unknown) {},
      set onerror(f: (e: { preventDefault(): void }) => void) { failLoad = f; },
      postMessage() { queueMicrotask(() => failLoad?.({ preventDefault() {} })); },
      terminate() {},
    } as unknown as Worker;
    const lib2 = library([]);
    expect(await importWorkbookFile(file, () => {}, { importRows: lib2.importRows, createWorker: () => missing })).toBe(
      "Imported 1 part: 1 added, 0 replaced.",
    );
    expect(lib2.calls).toEqual([1]);
  });
});
