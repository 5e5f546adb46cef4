// Selection and edit operations on project values. Each edit builds a new project that replaces
// only what changed (the other instances and parts keep their identity); an edit that changes
// nothing returns the project it was given. An edit of a canonical project comes back canonical,
// with only what it changed normalised, so the store's normalisation of it costs nothing.
import { noteInstanceEdit } from "@/project/instanceEdits";
import { copyKeyedRecord, getOwn } from "@/project/keyed";
import { isCanonicalProject, normalizeEditedProject } from "@/project/normalize";
import { keepPrimaryRefDes, uniqueRefDes } from "@/project/selection";
import type { ComponentInstance, PartDefinition, PartThermal, PcbProject, ResolvedComponent } from "@/project/types";

/** `powerDissipationW` applies whenever the key is carried (a number sets, anything else clears);
 *  `active` and `visible` apply only as booleans. An `active` given is the user's choice: the
 *  instance keeps it through later library syncs. */
export interface InstanceUpdate {
  powerDissipationW?: number | null;
  /** The component's own body height; null (or a value that is not a positive number) drops it,
   *  and the part's height stands again. */
  heightMm?: number | null;
  active?: boolean;
  visible?: boolean;
}

/** Any subset of a part's fields; a key carried without a value clears the field. */
export type PartPatch = { [K in keyof PartDefinition]?: PartDefinition[K] | null };

export interface PartThermalPatch {
  tim?: Partial<PartThermal["tim"]>;
  via?: Partial<PartThermal["via"]>;
}

export interface SelectionState {
  selectedRefDes: string[];
  primaryRefDes: string | null;
}

// Fields every part must keep (the project file check needs them); a patch never clears them.
const REQUIRED_PART_FIELDS = new Set<string>(["partNumber", "packageType", "thermal"]);

function updatedInstance(instance: ComponentInstance, update: InstanceUpdate): ComponentInstance {
  let next = instance;
  if (Object.hasOwn(update, "powerDissipationW")) {
    const power = update.powerDissipationW;
    if (typeof power === "number" && Number.isFinite(power)) {
      if (power !== instance.powerDissipationW) next = { ...next, powerDissipationW: power };
    } else if (Object.hasOwn(next, "powerDissipationW")) {
      const { powerDissipationW: _cleared, ...rest } = next;
      next = rest;
    }
  }
  if (Object.hasOwn(update, "heightMm")) {
    const height = update.heightMm;
    if (typeof height === "number" && Number.isFinite(height) && height > 0) {
      if (height !== instance.heightMm) next = { ...next, heightMm: height };
    } else if (Object.hasOwn(next, "heightMm")) {
      const { heightMm: _cleared, ...rest } = next;
      next = rest;
    }
  }
  if (typeof update.active === "boolean" && (update.active !== instance.active || instance.activeSetByUser !== true)) {
    next = { ...next, active: update.active, activeSetByUser: true };
  }
  if (typeof update.visible === "boolean" && update.visible !== instance.visible) next = { ...next, visible: update.visible };
  return next;
}

/** `next`, an edit of `project` changing at most the parts named, in canonical form when `project` was. */
function keptCanonical(project: PcbProject, next: PcbProject, partIds: readonly string[] = []): PcbProject {
  return isCanonicalProject(project) ? normalizeEditedProject(project, next, partIds) : next;
}

function withInstances(project: PcbProject, changes: Map<string, ComponentInstance>): PcbProject {
  if (changes.size === 0) return project;
  const instances = copyKeyedRecord(project.instances);
  for (const [refDes, instance] of changes) instances[refDes] = instance;
  const next = keptCanonical(project, { ...project, instances });
  noteInstanceEdit(project, next, changes.keys());
  return next;
}

export function applyInstanceUpdates(project: PcbProject, refDesList: readonly string[], update: InstanceUpdate): PcbProject {
  const changes = new Map<string, ComponentInstance>();
  for (const refDes of refDesList) {
    const current = changes.get(refDes) ?? getOwn(project.instances, refDes);
    if (!current) continue;
    const next = updatedInstance(current, update);
    if (next !== current) changes.set(refDes, next);
  }
  return withInstances(project, changes);
}

function withPart(project: PcbProject, partId: string, part: PartDefinition): PcbProject {
  const parts = copyKeyedRecord(project.parts);
  parts[partId] = part;
  return keptCanonical(project, { ...project, parts }, [partId]);
}

export function applyPartUpdate(project: PcbProject, partId: string | null | undefined, patch: PartPatch): PcbProject {
  if (!partId) return project;
  const part = getOwn(project.parts, partId);
  if (!part) return project;
  const next: Record<string, unknown> = { ...part };
  let changed = false;
  for (const key of Object.keys(patch)) {
    if (key === "partNumber") continue;
    const value = (patch as Record<string, unknown>)[key];
    if (value === undefined || value === null) {
      if (REQUIRED_PART_FIELDS.has(key) || !Object.hasOwn(next, key)) continue;
      delete next[key];
      changed = true;
    } else if (!Object.hasOwn(next, key) || next[key] !== value) {
      Object.defineProperty(next, key, { value, writable: true, enumerable: true, configurable: true });
      changed = true;
    }
  }
  return changed ? withPart(project, partId, next as unknown as PartDefinition) : project;
}

function mergeDefined<T extends object>(base: T, patch: Partial<T> | undefined): T {
  if (!patch) return base;
  let next = base;
  for (const key of Object.keys(patch) as (keyof T)[]) {
    const value = patch[key];
    if (value === undefined || (Object.hasOwn(base, key) && value === base[key])) continue;
    next = { ...next, [key]: value };
  }
  return next;
}

export function applyPartThermalUpdate(project: PcbProject, partId: string, patch: PartThermalPatch): PcbProject {
  const part = getOwn(project.parts, partId);
  if (!part) return project;
  const tim = mergeDefined(part.thermal.tim, patch.tim);
  const via = mergeDefined(part.thermal.via, patch.via);
  if (tim === part.thermal.tim && via === part.thermal.via) return project;
  return withPart(project, partId, { ...part, thermal: { tim, via } });
}

/** Every resolved component visible exactly when it is selected, in one new project. */
export function applyHideOthers(project: PcbProject, resolved: readonly ResolvedComponent[], selectedRefDes: readonly string[]): PcbProject {
  if (selectedRefDes.length === 0) return project;
  const selected = new Set(selectedRefDes);
  const changes = new Map<string, ComponentInstance>();
  for (const { instance } of resolved) {
    const key = instance.refDes;
    const current = getOwn(project.instances, key);
    if (!current) continue;
    const next = updatedInstance(current, { visible: selected.has(key) });
    if (next !== current) changes.set(key, next);
  }
  return withInstances(project, changes);
}

export function selectionOfRefDes(refDes: string | null | undefined): SelectionState {
  return refDes ? { selectedRefDes: [refDes], primaryRefDes: refDes } : { selectedRefDes: [], primaryRefDes: null };
}

export function selectionOfList(refDesList: readonly string[], primary?: string | null): SelectionState {
  const selectedRefDes = uniqueRefDes(refDesList);
  return { selectedRefDes, primaryRefDes: primary ?? selectedRefDes[0] ?? null };
}

export function selectionOfComponents(components: readonly ResolvedComponent[], primary?: ResolvedComponent | null): SelectionState {
  const selectedRefDes = uniqueRefDes(components.map((component) => component.instance.refDes));
  return { selectedRefDes, primaryRefDes: primary?.instance.refDes ?? selectedRefDes[0] ?? null };
}

function partNumberKey(part: PartDefinition): string {
  return part.partNumber ? part.partNumber : "Unknown";
}

/**
 * Every component sharing a part number with the target (or, without one, with the selection),
 * inactive and hidden ones included, in project order. Null when there is nothing to go by.
 */
export function selectSamePartNumber(
  resolved: readonly ResolvedComponent[],
  selection: SelectionState,
  target?: ResolvedComponent | null,
): SelectionState | null {
  const selected = new Set(selection.selectedRefDes);
  const basis = target ? [target] : resolved.filter((component) => selected.has(component.instance.refDes));
  if (basis.length === 0) return null;
  const keys = new Set(basis.map((component) => partNumberKey(component.part)));
  const selectedRefDes = uniqueRefDes(
    resolved.filter((component) => keys.has(partNumberKey(component.part))).map((component) => component.instance.refDes),
  );
  return { selectedRefDes, primaryRefDes: keepPrimaryRefDes(selection.primaryRefDes, selectedRefDes) };
}
