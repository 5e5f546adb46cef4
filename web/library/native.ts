// The library commands as the pages call them.
import { invokeNative, orNull } from "@/shell/bridge";
import { isNull, isNumber, isString, nullable, recordOf } from "@/shell/guards";

import { isMaterialList, isMaterialRecord, isPartImportResult, isPartList, isPartRecord } from "@/project/libraryRecordGuards";
import type { MaterialInput, MaterialRecord, PartImportResult, PartRecord, PartRecordInput } from "@/project/libraryRecords";

/** Every part for no text (or null); otherwise those whose number, vendor code or description match. */
export async function getParts(q?: string | null): Promise<PartRecord[]> {
  return invokeNative("db_get_parts", isPartList, { q: orNull(q) });
}

export async function upsertPart(part: PartRecordInput): Promise<PartRecord> {
  return invokeNative("db_upsert_part", isPartRecord, { part });
}

export async function deletePart(partNumber: string): Promise<null> {
  return invokeNative("db_delete_part", isNull, { partNumber });
}

/** The stored parts among `partNumbers`, in no fixed order; an empty list never reaches the host. */
export async function batchGetParts(partNumbers: string[]): Promise<PartRecord[]> {
  if (partNumbers.length === 0) return [];
  return invokeNative("db_batch_get_parts", isPartList, { partNumbers });
}

/**
 * Where one batch of a workbook import stands among the workbook's rows; the host records it
 * once the batch is stored, so a page started after this one died can say how far it came.
 */
export interface ImportBatchPlace {
  importFile: string;
  rowsBefore: number;
  rowsAfter: number;
  rowsTotal: number;
}

export async function importPartRows(rows: PartRecordInput[], place?: ImportBatchPlace): Promise<PartImportResult> {
  return invokeNative("db_import_rows", isPartImportResult, place ? { rows, ...place } : { rows });
}

/** A workbook import that ended before its last row, as the host recorded it. */
export interface CutShortImport {
  file: string;
  done: number;
  total: number;
}
const isCutShortImport = nullable(recordOf({ file: isString, done: isNumber, total: isNumber }));

/** The record of an import that was cut short, taken so it is told once; null when there is none. */
export async function takeCutShortImport(): Promise<CutShortImport | null> {
  return invokeNative("db_take_cut_short_import", isCutShortImport, {});
}

export async function getMaterials(q?: string | null): Promise<MaterialRecord[]> {
  return invokeNative("db_get_materials", isMaterialList, { q: orNull(q) });
}

export async function upsertMaterial(material: MaterialInput): Promise<MaterialRecord> {
  return invokeNative("db_upsert_material", isMaterialRecord, { material });
}

export async function deleteMaterial(id: number): Promise<null> {
  return invokeNative("db_delete_material", isNull, { id });
}
