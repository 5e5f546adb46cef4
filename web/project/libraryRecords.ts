// The library's records as they cross the bridge (camelCase keys, null for an absent value).

/** A part as a page sends it; only `partNumber` is required. Extra keys are ignored natively. */
export interface PartRecordInput {
  partNumber: string;
  vendorCode?: string | null;
  description?: string | null;
  power?: number | null;
  rja?: number | null;
  rjb?: number | null;
  rjc?: number | null;
  tjLimit?: number | null;
  tcLimit?: number | null;
  packageType?: string | null;
  footprint?: string | null;
  height?: number | null;
  thermalModelPath?: string | null;
  materialName?: string | null;
}

/** A stored part: every key present, in this order. */
export interface PartRecord {
  id: number;
  partNumber: string;
  vendorCode: string | null;
  description: string | null;
  power: number | null;
  rja: number | null;
  rjb: number | null;
  rjc: number | null;
  tjLimit: number | null;
  tcLimit: number | null;
  packageType: string | null;
  footprint: string | null;
  height: number | null;
  thermalModelPath: string | null;
  materialName: string | null;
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
