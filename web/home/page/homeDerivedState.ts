// What the Home page derives from the store for the list, the panel and the views.
import { selectPartForInstance, selectPrimaryInstance, selectSelectedInstances } from "@/project/selectors";
import type { PcbProject, ResolvedComponent } from "@/project/types";
import { getOwn } from "@/project/keyed";
import { isActiveFlag } from "@/home/list/listModel";

/** The views' components: all, or while `showActiveOnly` only those whose flag reads active. */
export function viewComponents(resolved: readonly ResolvedComponent[], showActiveOnly: boolean): ResolvedComponent[] {
  return showActiveOnly ? resolved.filter((c) => isActiveFlag(c.instance)) : resolved.slice();
}

/** The primary's component, else the first selected one's, else null. */
export function selectedComponentOf(
  project: PcbProject | null,
  selectedRefDes: readonly string[],
  primaryRefDes: string | null,
): ResolvedComponent | null {
  if (!project) return null;
  for (const refDes of [primaryRefDes, selectedRefDes[0]]) {
    if (!refDes) continue;
    const instance = getOwn(project.instances, refDes);
    const part = instance ? getOwn(project.parts, instance.partId) : undefined;
    if (instance && part) return { instance, part };
  }
  return null;
}

export function panelSelection(project: PcbProject | null, selectedRefDes: readonly string[], primaryRefDes: string | null) {
  const selectedInstances = selectSelectedInstances(project, selectedRefDes);
  const primaryInstance = selectPrimaryInstance(project, primaryRefDes);
  const selectedPart = selectPartForInstance(project, primaryInstance);
  const hasMultipleParts = new Set(selectedInstances.map((i) => i.partId)).size > 1;
  return { selectedInstances, primaryInstance, selectedPart, hasMultipleParts };
}
