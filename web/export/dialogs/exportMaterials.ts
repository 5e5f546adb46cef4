// The material each export dialog offers first: a via fill for thermal vias, TIM-3 for pads.
import type { MaterialRecord } from "@/project/libraryRecords";

export type ExportMaterialKind = "via" | "pad";

/** Trimmed, lower-cased, without blanks, underscores and hyphens ("Via 38/10" is "via38/10"). */
export function materialNameKey(name: string): string {
  return name.trim().toLowerCase().replace(/[\s_-]+/g, "");
}

export function preselectExportMaterial(materials: readonly MaterialRecord[], kind: ExportMaterialKind): string {
  const keyed = materials.map((m) => ({ m, key: materialNameKey(m.name) }));
  const found =
    kind === "via"
      ? (keyed.find((k) => k.key === "via3810") ?? keyed.find((k) => k.key === "via") ?? keyed.find((k) => k.key.includes("via")))
      : keyed.find((k) => k.key === "tim3");
  return found?.m.name ?? materials[0]?.name ?? "";
}
