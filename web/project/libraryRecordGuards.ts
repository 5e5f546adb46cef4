// The shapes of the library's records as the host answers them.
import { type Guard, arrayOf, isNumber, isString, nullable, recordOf } from "@/shell/guards";

import type { MaterialRecord, PartImportResult, PartRecord } from "./libraryRecords";

const text = nullable(isString);
const value = nullable(isNumber);

export const isPartRecord: Guard<PartRecord> = recordOf({
  id: isNumber,
  partNumber: isString,
  vendorCode: text,
  description: text,
  power: value,
  rja: value,
  rjb: value,
  rjc: value,
  tjLimit: value,
  tcLimit: value,
  packageType: text,
  footprint: text,
  height: value,
  thermalModelPath: text,
  materialName: text,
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
