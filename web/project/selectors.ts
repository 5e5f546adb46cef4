// Pure readings of a project for the views, the panel, the status bar and the exports. Those
// that build lists allocate on every call; callers compute them once per project value.
import { getOwn, hasOwnKey } from "./keyed";
import type {
  BoardOutlinePoint,
  BoardStats,
  ComponentInstance,
  PartDefinition,
  PcbProject,
  ResolvedComponent,
} from "./types";

type MaybeProject = PcbProject | null | undefined;

export interface DrillHolePoint {
  x: number;
  y: number;
  dia: number;
}

export function selectBoardOutline(project: MaybeProject): BoardOutlinePoint[][] {
  return project ? project.board.outlineLoops : [];
}

export function selectDrillHoles(project: MaybeProject): DrillHolePoint[] {
  if (!project) return [];
  return (project.board.drilledHoles ?? []).map((hole) => ({ x: hole.x, y: hole.y, dia: hole.dia }));
}

export function selectPcbStats(project: MaybeProject): BoardStats | null {
  return project?.board.stats ?? null;
}

export function selectPartForInstance(project: MaybeProject, instance: ComponentInstance | null | undefined): PartDefinition | null {
  if (!project || !instance) return null;
  return getOwn(project.parts, instance.partId) ?? null;
}

export function selectPrimaryInstance(project: MaybeProject, refDes: string | null | undefined): ComponentInstance | null {
  if (!project || !refDes) return null;
  return getOwn(project.instances, refDes) ?? null;
}

/** Every instance whose part exists, paired with it, in instance order. */
export function selectResolvedComponents(project: MaybeProject): ResolvedComponent[] {
  if (!project) return [];
  const resolved: ResolvedComponent[] = [];
  for (const key of Object.keys(project.instances)) {
    const component = resolvedComponentOf(project.instances[key], project);
    if (component) resolved.push(component);
  }
  return resolved;
}

/** One instance of `project` with its part; none when the part is missing. */
export function resolvedComponentOf(instance: ComponentInstance, project: PcbProject): ResolvedComponent | undefined {
  return hasOwnKey(project.parts, instance.partId) ? { instance, part: project.parts[instance.partId] } : undefined;
}

/** The listed instances, in instance order (not list order). */
export function selectSelectedInstances(project: MaybeProject, refDesList: readonly string[] | null | undefined): ComponentInstance[] {
  if (!project || !refDesList || refDesList.length === 0) return [];
  const { instances } = project;
  // One selected is the common case (a click in the list or a view): no walk of the board.
  if (refDesList.length === 1) {
    const instance = getOwn(instances, refDesList[0]);
    return instance && instance.refDes === refDesList[0] ? [instance] : selectedInOrder(instances, refDesList);
  }
  return selectedInOrder(instances, refDesList);
}

function selectedInOrder(instances: PcbProject["instances"], refDesList: readonly string[]): ComponentInstance[] {
  const wanted = new Set(refDesList);
  const selected: ComponentInstance[] = [];
  for (const key of Object.keys(instances)) {
    if (wanted.has(instances[key].refDes)) selected.push(instances[key]);
  }
  return selected;
}
