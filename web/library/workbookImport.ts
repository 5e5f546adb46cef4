// The Components Library's workbook import: the workbook is read off the page's thread, its rows
// are stored in batches so the page can show how far it got, and the result says what was added,
// what replaced, and what was passed over and why.
import { errorText } from "@/shell/errorText";

import { importPartRows, type ImportBatchPlace } from "./native";
import type { PartImportResult, PartRecordInput } from "@/project/libraryRecords";
import { normalizeMatchKey } from "@/project/matching";
import { importEnded, importStarted } from "./importRecord";
import { readWorkbookBytes, type WorkbookRead } from "./workbook";

export type WorkbookReply = { ok: true; read: WorkbookRead } | { ok: false; error: string };

/** Where the export serves the bundled reader (scripts/build-workers.mjs), from the site's root. */
export const WORKBOOK_WORKER_PATH = "/workers/workbook-reader.js";

/**
 * Rows per store command: the desktop window draws no frame while the host runs a command, and
 * 10,000 rows held it for most of a second on a busy machine; a few hundred commands for a
 * million rows cost little.
 */
export const IMPORT_BATCH_ROWS = 2_000;

export type ImportProgress = { stage: "reading" } | { stage: "storing"; done: number; total: number };

export interface ImportCounts {
  imported: number;
  added: number;
  replaced: number;
}

const count = (n: number, one: string, many = `${one}s`) => `${n.toLocaleString("en-US")} ${n === 1 ? one : many}`;

export function importProgressText(fileName: string, progress: ImportProgress): string {
  if (progress.stage === "reading") return `Reading ${fileName}…`;
  return `Importing ${progress.done.toLocaleString("en-US")} of ${count(progress.total, "row")}…`;
}

/** The text the page shows when `fileName` held no sheet, or no row the import could read. */
export function unreadableWorkbookText(fileName: string, reason?: string): string {
  return `No sheet or row of ${fileName} could be read${reason ? `: ${reason}` : ""}. Nothing was imported.`;
}

/** How many parts of a workbook `planImport` lists in a message at most. */
const NAMED_AT_MOST = 3;

/**
 * The rows to store, one per part number: the library keeps one part per exact number and the
 * last row wins, so a number that several rows name is stored once, with its last row's values,
 * at its last row's place. That way the counts are of parts stored, however the batches fall.
 */
export interface ImportPlan {
  rows: PartRecordInput[];
  /** For each row to store: how many of the workbook's rows are done once it is stored. */
  rowsDone: number[];
  /** Rows whose number a later row names again, and the first such number. */
  repeatedRows: number;
  firstRepeated?: string;
  /** Distinct numbers that matching a board reads as one (letter case, quotes), a few named. */
  alikeNumbers: number;
  namedAlike: string[];
}

export function planImport(rows: readonly PartRecordInput[]): ImportPlan {
  const seen = new Set<string>();
  const kept: PartRecordInput[] = [];
  const rowsDone: number[] = [];
  let repeatedRows = 0;
  let firstRepeated: string | undefined;
  for (let i = rows.length - 1; i >= 0; i--) {
    const row = rows[i]!;
    if (seen.has(row.partNumber)) {
      repeatedRows++;
      firstRepeated = row.partNumber;
      continue;
    }
    seen.add(row.partNumber);
    kept.push(row);
    rowsDone.push(i + 1);
  }
  kept.reverse();
  rowsDone.reverse();
  const byKey = new Map<string, string[]>();
  for (const { partNumber } of kept) {
    const key = normalizeMatchKey(partNumber);
    const numbers = byKey.get(key);
    if (numbers) numbers.push(partNumber);
    else byKey.set(key, [partNumber]);
  }
  const alike = [...byKey.values()].filter((numbers) => numbers.length > 1);
  return {
    rows: kept,
    rowsDone,
    repeatedRows,
    firstRepeated,
    alikeNumbers: alike.reduce((n, numbers) => n + numbers.length, 0),
    namedAlike: alike.flat().slice(0, NAMED_AT_MOST),
  };
}

/** What an import did: the parts stored, added and replaced, and the rows passed over and why. */
export function importResultText(fileName: string, read: WorkbookRead, counts: ImportCounts, plan?: ImportPlan): string {
  if (read.rows.length === 0 && read.withoutPartNumber === 0) return unreadableWorkbookText(fileName);
  const lines = [`Imported ${count(counts.imported, "part")}: ${counts.added.toLocaleString("en-US")} added, ${counts.replaced.toLocaleString("en-US")} replaced.`];
  if (plan && plan.repeatedRows > 0 && plan.firstRepeated !== undefined) {
    lines.push(
      `${count(plan.repeatedRows, "row")} named the same part number as a later row, surrounding blanks aside ` +
        `(first ${plan.firstRepeated}): each part keeps the values of its last row.`,
    );
  }
  if (plan && plan.alikeNumbers > 0) {
    const more = plan.alikeNumbers > plan.namedAlike.length ? ", and others" : "";
    lines.push(
      `${count(plan.alikeNumbers, "part number")} differ from another only in letter case or quotes ` +
        `(${plan.namedAlike.join(", ")}${more}): the library stores each as a part of its own, ` +
        "but matching a board cannot tell them apart and takes one of them.",
    );
  }
  if (read.withoutPartNumber > 0) lines.push(`Skipped ${count(read.withoutPartNumber, "row")} without a part number.`);
  const first = read.firstUnreadNumber;
  if (read.withUnreadNumber > 0 && first) {
    const others = read.withUnreadNumber > 1 ? ", and others" : "";
    lines.push(
      `${count(read.withUnreadNumber, "row")} held a value that is not a number, which was left out ` +
        `(${first.header} "${first.text}" of ${first.partNumber}${others}).`,
    );
  }
  return lines.join("\n");
}

function readHere(bytes: ArrayBuffer): Promise<WorkbookRead> {
  return readWorkbookBytes(new Uint8Array(bytes));
}

/** Reads the workbook in a worker; where none can start or its script does not load, here. */
export function readWorkbook(bytes: ArrayBuffer, createWorker: () => Worker | null = defaultWorker): Promise<WorkbookRead> {
  let worker: Worker | null = null;
  try {
    worker = createWorker();
  } catch {
    worker = null;
  }
  if (!worker) return readHere(bytes);
  const started = worker;
  return new Promise<WorkbookRead>((resolve, reject) => {
    started.onmessage = (e: MessageEvent<WorkbookReply>) => {
      started.terminate();
      if (e.data.ok) resolve(e.data.read);
      else reject(new Error(e.data.error));
    };
    started.onerror = (e) => {
      e.preventDefault();
      started.terminate();
      readHere(bytes).then(resolve, reject);
    };
    started.postMessage(bytes, [bytes]);
  });
}

function defaultWorker(): Worker | null {
  return typeof Worker === "undefined" ? null : new Worker(WORKBOOK_WORKER_PATH);
}

export interface ImportDeps {
  importRows?: (rows: PartRecordInput[], place?: ImportBatchPlace) => Promise<PartImportResult>;
  createWorker?: () => Worker | null;
  batchRows?: number;
}

/**
 * Imports `file` into the library and answers the text for the user; `onProgress` hears each
 * stage. A store command that fails ends the import with its reason and what was stored before.
 */
export async function importWorkbookFile(file: File, onProgress: (p: ImportProgress) => void, deps: ImportDeps = {}): Promise<string> {
  const importRows = deps.importRows ?? importPartRows;
  const batch = Math.max(1, deps.batchRows ?? IMPORT_BATCH_ROWS);
  onProgress({ stage: "reading" });
  let read: WorkbookRead;
  try {
    read = await readWorkbook(await file.arrayBuffer(), deps.createWorker);
  } catch (error) {
    return unreadableWorkbookText(file.name, errorText(error));
  }
  const counts: ImportCounts = { imported: 0, added: 0, replaced: 0 };
  const plan = planImport(read.rows);
  const total = read.rows.length;
  importStarted();
  try {
    let rowsBefore = 0;
    for (let start = 0; start < plan.rows.length; start += batch) {
      onProgress({ stage: "storing", done: rowsBefore, total });
      const end = Math.min(start + batch, plan.rows.length);
      const place: ImportBatchPlace = { importFile: file.name, rowsBefore, rowsAfter: plan.rowsDone[end - 1]!, rowsTotal: total };
      let result: PartImportResult;
      try {
        result = await importRows(plan.rows.slice(start, end), place);
      } catch (error) {
        const stored = counts.imported > 0 ? ` ${count(counts.imported, "part was", "parts were")} stored before it.` : "";
        return `Import failed: ${errorText(error)}.${stored}`;
      }
      rowsBefore = place.rowsAfter;
      counts.imported += result.imported;
      // A host without the counts: every stored row counts as added.
      counts.added += typeof result.added === "number" ? result.added : result.imported;
      counts.replaced += typeof result.replaced === "number" ? result.replaced : 0;
    }
  } finally {
    importEnded();
  }
  return importResultText(file.name, read, counts, plan);
}
