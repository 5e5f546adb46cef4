// The library commands as the pages call them.
import { invokeNative } from "@/shell/bridge";

import type { MaterialInput, MaterialRecord, PartImportResult, PartRecord, PartRecordInput } from "./records";

const orNull = <T>(v: T | null | undefined): T | null => (v === undefined || v === null ? null : v);

/** Every part for no text (or null); otherwise those whose number, vendor code or description match. */
export async function getParts(q?: string | null): Promise<PartRecord[]> {
  return invokeNative<PartRecord[]>("db_get_parts", { q: orNull(q) });
}

export async function upsertPart(part: PartRecordInput): Promise<PartRecord> {
  return invokeNative<PartRecord>("db_upsert_part", { part });
}

export async function deletePart(partNumber: string): Promise<null> {
  return invokeNative<null>("db_delete_part", { partNumber });
}

/** The stored parts among `partNumbers`, in no fixed order; an empty list never reaches the host. */
export async function batchGetParts(partNumbers: string[]): Promise<PartRecord[]> {
  if (partNumbers.length === 0) return [];
  return invokeNative<PartRecord[]>("db_batch_get_parts", { partNumbers });
}

export async function importPartRows(rows: PartRecordInput[]): Promise<PartImportResult> {
  return invokeNative<PartImportResult>("db_import_rows", { rows });
}

export async function getMaterials(q?: string | null): Promise<MaterialRecord[]> {
  return invokeNative<MaterialRecord[]>("db_get_materials", { q: orNull(q) });
}

export async function upsertMaterial(material: MaterialInput): Promise<MaterialRecord> {
  return invokeNative<MaterialRecord>("db_upsert_material", { material });
}

export async function deleteMaterial(id: number): Promise<null> {
  return invokeNative<null>("db_delete_material", { id });
}
