// The shapes of the library's records as the host answers them.
import { type Guard, arrayOf, isNumber, isString, nullable, recordOf } from "@/shell/guards";

import type { MaterialRecord, PartImportResult, PartRecord } from "./libraryRecords";
import { PART_FIELDS, type PartLibraryKey } from "./partFields";

const text = nullable(isString);
const value = nullable(isNumber);

const partValueGuards = Object.fromEntries(
  PART_FIELDS.map((f) => [f.library, "required" in f ? isString : f.kind === "number" ? value : text]),
) as { [K in PartLibraryKey]: Guard<PartRecord[K]> };

export const isPartRecord: Guard<PartRecord> = recordOf({
  id: isNumber,
  ...partValueGuards,
  createdAt: isString,
  updatedAt: isString,
});

export const isMaterialRecord: Guard<MaterialRecord> = recordOf({
  id: isNumber,
  name: isString,
  thermalConductivity: isNumber,
  thermalConductivityHorizontal: value,
  thermalConductivityVertical: value,
  density: isNumber,
  specificHeat: isNumber,
  emissivity: isNumber,
  notes: text,
  createdAt: isString,
  updatedAt: isString,
});

export const isPartImportResult: Guard<PartImportResult> = recordOf({
  imported: isNumber,
  message: isString,
  added: isNumber,
  replaced: isNumber,
});

export const isPartList = arrayOf(isPartRecord);
export const isMaterialList = arrayOf(isMaterialRecord);
