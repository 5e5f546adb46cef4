// The library's records as they cross the bridge (camelCase keys, null for an absent value).
import type { LibraryPartValues, StoredPartValues } from "./partFields";

/** A part as a page sends it; only `partNumber` is required. Extra keys are ignored natively. */
export type PartRecordInput = LibraryPartValues;

/** A stored part: every key present (the fields of `PART_FIELDS` between the id and the stamps). */
export interface PartRecord extends StoredPartValues {
  id: number;
  createdAt: string;
  updatedAt: string;
}

export interface MaterialInput {
  id?: number | null;
  name: string;
  thermalConductivity: number;
  thermalConductivityHorizontal?: number | null;
  thermalConductivityVertical?: number | null;
  density: number;
  specificHeat: number;
  emissivity: number;
  notes?: string | null;
}

export interface MaterialRecord {
  id: number;
  name: string;
  thermalConductivity: number;
  thermalConductivityHorizontal: number | null;
  thermalConductivityVertical: number | null;
  density: number;
  specificHeat: number;
  emissivity: number;
  notes: string | null;
  createdAt: string;
  updatedAt: string;
}

export interface PartImportResult {
  imported: number;
  message: string;
  /** Of `imported`: the numbers new to the library, and those it held already. */
  added: number;
  replaced: number;
}

/** What the part dialog's material select needs of a material. */
export interface MaterialChoice {
  id: number;
  name: string;
}
