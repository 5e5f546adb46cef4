// Which components the thermal via and thermal pad exports write. The user ticks "Has Via" and
// "Has TIM" per part; once any part is ticked, only the instances of ticked parts get a block.
// A board nobody has ticked keeps every active footprint, so an export right after import
// still writes something.
import type { PartDefinition, PcbProject } from "@/project/types";
import { getOwn } from "@/project/keyed";

import type { ExportComponent } from "./components";

export type ThermalFlag = "via" | "tim";

export const THERMAL_FLAG_LABELS: Record<ThermalFlag, string> = { via: "Has Via", tim: "Has TIM" };

export function hasThermalFlag(part: PartDefinition | undefined, flag: ThermalFlag): boolean {
  return part?.thermal?.[flag]?.enabled === true;
}

/** The ids of the placed parts that have the flag ticked; empty when none has. */
export function partsWithThermalFlag(project: PcbProject, flag: ThermalFlag): ReadonlySet<string> {
  const ids = new Set<string>();
  for (const key of Object.keys(project.instances)) {
    const partId = project.instances[key].partId;
    if (!ids.has(partId) && hasThermalFlag(getOwn(project.parts, partId), flag)) ids.add(partId);
  }
  return ids;
}

/** The components of ticked parts when any part is ticked, else all of them. */
export function thermalFlagComponents(components: readonly ExportComponent[], ticked: ReadonlySet<string>): ExportComponent[] {
  if (ticked.size === 0) return [...components];
  return components.filter((c) => ticked.has(c.instance.partId));
}

/** The dialog's line that tells which components the export writes. */
export function thermalFlagNote(flag: ThermalFlag, tickedCount: number): string {
  const label = THERMAL_FLAG_LABELS[flag];
  const block = flag === "via" ? "thermal via" : "thermal pad";
  if (tickedCount === 0) {
    return `No part has "${label}" ticked: every active component ${flag === "via" ? "footprint " : ""}gets a ${block}.`;
  }
  const parts = tickedCount === 1 ? "the 1 part" : `the ${tickedCount} parts`;
  return `Only active components of ${parts} with "${label}" ticked get a ${block}.`;
}
