// The library commands as the pages call them.
import { invokeNative, orNull } from "@/shell/bridge";
import { isNull } from "@/shell/guards";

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

export async function importPartRows(rows: PartRecordInput[]): Promise<PartImportResult> {
  return invokeNative("db_import_rows", isPartImportResult, { rows });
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
