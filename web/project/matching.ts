// Matching project parts against the component library, and the library write-back.
import type { PartRecord, PartRecordInput } from "@/project/libraryRecords";
import { SHARED_PART_FIELDS, type PartFieldValue, type SharedPartField } from "@/project/partFields";
import { copyKeyedRecord, createKeyedRecord } from "@/project/keyed";
import { isFiniteNumber, isPositiveNumber } from "@/project/numbers";
import { ownPowerW } from "@/project/power";
import type { ComponentInstance, MatchStatus, PartDefinition, PartMatch, PcbProject } from "@/project/types";

/**
 * The stored names of the lookups, each by one part field: "partNumber" by `partNumber`, "mpn" by
 * `vendorCode`, "comment" by `description` and "package" by `packageType`.
 */
type Strategy = "partNumber" | "mpn" | "comment" | "package";

export interface MatchConfig {
  priority: string[];
  matchedThreshold?: number;
  partialThreshold?: number;
}

export const DEFAULT_MATCH_CONFIG: Readonly<Required<MatchConfig>> = Object.freeze({
  priority: ["partNumber"],
  matchedThreshold: 100,
  partialThreshold: 100,
});

export const MATCH_SOURCE_CONFIDENCE: Readonly<Record<Strategy, number>> = Object.freeze({
  partNumber: 100,
  mpn: 95,
  comment: 80,
  package: 70,
});

type MatchedField = Exclude<SharedPartField, { required: true }>;
type MatchKeyOf<F extends MatchedField> = F extends { matchKey: string } ? F["matchKey"] : F["library"];

/** A library record as matching reads it: the values a part shares with it, none of them null. */
export type LibraryMatchRecord = { partNumber: string } & { [F in MatchedField as MatchKeyOf<F>]?: PartFieldValue<F> };

/** Trimmed, one quote removed at each end on its own, lower-cased. */
export function normalizeMatchKey(text: string | null | undefined): string {
  let s = (text ?? "").trim();
  if (s.startsWith("'") || s.startsWith('"')) s = s.slice(1);
  if (s.endsWith("'") || s.endsWith('"')) s = s.slice(0, -1);
  return s.toLowerCase();
}

/**
 * The values a match copies into a part and the write-back sends, in the order a match adds
 * them to a part: every field the part shares with the library but its number, which the match
 * is by.
 */
const MATCHED_FIELDS: readonly MatchedField[] = SHARED_PART_FIELDS.filter((f): f is MatchedField => !("required" in f));

/** The match record's name of a field (it calls the material `material`). */
function matchRecordField(field: MatchedField): keyof LibraryMatchRecord {
  return "matchKey" in field ? field.matchKey : field.library;
}

/** A record written field by field from the table: each field takes its counterpart's value. */
type Fields<T> = Partial<Record<keyof T, unknown>>;

export function toLibraryMatchRecord(record: PartRecord): LibraryMatchRecord {
  const out: LibraryMatchRecord = { partNumber: record.partNumber };
  for (const field of MATCHED_FIELDS) {
    const value = record[field.library];
    if (value !== null && value !== undefined) (out as Fields<LibraryMatchRecord>)[matchRecordField(field)] = value;
  }
  return out;
}

interface LibraryIndex {
  byPartNumber: Map<string, LibraryMatchRecord>;
  byMpn: Map<string, LibraryMatchRecord>;
  byDescription: Map<string, LibraryMatchRecord>;
  byPackage: Map<string, LibraryMatchRecord>;
}

function buildLibraryIndex(records: readonly LibraryMatchRecord[]): LibraryIndex {
  const index: LibraryIndex = { byPartNumber: new Map(), byMpn: new Map(), byDescription: new Map(), byPackage: new Map() };
  // Lists keep their first record, so only the first record per key is needed; a Map keeps
  // the order in which description keys first appeared.
  const first = (map: Map<string, LibraryMatchRecord>, key: string, r: LibraryMatchRecord) => {
    if (key && !map.has(key)) map.set(key, r);
  };
  for (const r of records) {
    const pn = normalizeMatchKey(r.partNumber);
    if (pn) index.byPartNumber.set(pn, r);
    first(index.byMpn, normalizeMatchKey(r.vendorCode), r);
    first(index.byDescription, normalizeMatchKey(r.description), r);
    first(index.byPackage, normalizeMatchKey(r.packageType), r);
  }
  return index;
}

function lookup(index: LibraryIndex, strategy: string, part: PartDefinition): LibraryMatchRecord | undefined {
  switch (strategy) {
    case "partNumber": {
      const key = normalizeMatchKey(part.partNumber);
      return key ? index.byPartNumber.get(key) : undefined;
    }
    case "mpn": {
      const key = normalizeMatchKey(part.vendorCode);
      return key ? index.byMpn.get(key) : undefined;
    }
    case "comment": {
      const key = normalizeMatchKey(part.description);
      if (!key) return undefined;
      const exact = index.byDescription.get(key);
      if (exact) return exact;
      for (const [k, r] of index.byDescription) if (k.includes(key) || key.includes(k)) return r;
      return undefined;
    }
    case "package": {
      const key = normalizeMatchKey(part.packageType);
      return key ? index.byPackage.get(key) : undefined;
    }
    default:
      return undefined;
  }
}

function applyRecord(part: PartDefinition, r: LibraryMatchRecord, match: PartMatch): PartDefinition {
  const next: PartDefinition = { ...part, match };
  for (const field of MATCHED_FIELDS) {
    const value = r[matchRecordField(field)];
    if (value === undefined) continue;
    if ("matchedWhenPositive" in field && !isPositiveNumber(value)) continue;
    (next as Fields<PartDefinition>)[field.project] = value;
  }
  return next;
}

function sameMatch(a: PartMatch | undefined, b: PartMatch | undefined): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  return (
    a.status === b.status &&
    a.confidence === b.confidence &&
    a.source === b.source &&
    a.matchedRecordId === b.matchedRecordId &&
    Object.keys(a).length === Object.keys(b).length
  );
}

/** Whether a re-matched part holds exactly what it held (same keys, same values). */
function samePart(before: PartDefinition, after: PartDefinition): boolean {
  const keys = Object.keys(after) as (keyof PartDefinition)[];
  if (Object.keys(before).length !== keys.length) return false;
  for (const key of keys) {
    if (!Object.hasOwn(before, key)) return false;
    if (Object.is(before[key], after[key])) continue;
    if (key === "match" && sameMatch(before.match, after.match)) continue;
    return false;
  }
  return true;
}

type LibraryHit = { strategy: Strategy; record: LibraryMatchRecord } | null;

interface PartMatcher {
  /** Whether the library holds a part number (as `normalizeMatchKey` gives it). */
  libraryHas: (key: string) => boolean;
  /** The parts as matched so far: a copy of the project's, each used part replaced once matched. */
  parts: Record<string, PartDefinition>;
  partsChanged: boolean;
  /** The library hit of a part (null: no hit); undefined for a part the project lacks or the user set. */
  hitOf: (partId: string) => LibraryHit | undefined;
}

/**
 * Matches parts on first use. Matching a part again from its updated state gives the same
 * outcome, so each part used by several instances is matched once and its hit reused for the
 * power fill.
 */
function createPartMatcher(project: PcbProject, records: readonly LibraryMatchRecord[], config: MatchConfig): PartMatcher {
  const index = buildLibraryIndex(records);
  const matchedThreshold = config.matchedThreshold ?? DEFAULT_MATCH_CONFIG.matchedThreshold;
  const partialThreshold = config.partialThreshold ?? DEFAULT_MATCH_CONFIG.partialThreshold;
  const hits = new Map<string, LibraryHit>();
  const matcher: PartMatcher = {
    libraryHas: (k) => index.byPartNumber.has(k),
    parts: copyKeyedRecord(project.parts),
    partsChanged: false,
    hitOf: (partId) => {
      const known = hits.get(partId);
      if (known !== undefined) return known;
      const parts = matcher.parts;
      if (!Object.hasOwn(parts, partId)) return undefined;
      const part = parts[partId];
      if (part.match?.source === "manual") return undefined;
      let hit: LibraryHit = null;
      for (const strategy of config.priority) {
        const record = lookup(index, strategy, part);
        if (record) {
          hit = { strategy: strategy as Strategy, record };
          break;
        }
      }
      hits.set(partId, hit);
      let next: PartDefinition;
      if (hit) {
        const c = MATCH_SOURCE_CONFIDENCE[hit.strategy];
        const status: MatchStatus = c >= matchedThreshold ? "matched" : c >= partialThreshold ? "partial" : "unmatched";
        next = applyRecord(part, hit.record, { status, confidence: c, source: hit.strategy, matchedRecordId: hit.record.partNumber });
      } else {
        next = { ...part, match: { status: "unmatched", confidence: 0, source: "none" } };
      }
      if (!samePart(part, next)) {
        parts[partId] = next;
        matcher.partsChanged = true;
      }
      return hit;
    },
  };
  return matcher;
}

/** The power of the instance's library record, when the instance has none of its own. */
function libraryPowerFor(instance: ComponentInstance, hit: LibraryHit | undefined): number | undefined {
  if (!hit || ownPowerW(instance) !== undefined) return undefined;
  return hit.record.power;
}

/** The instance with the power of its library record, when it has none of its own; else itself. */
function withLibraryPower(instance: ComponentInstance, hit: LibraryHit | undefined): ComponentInstance {
  const power = libraryPowerFor(instance, hit);
  return power === undefined ? instance : { ...instance, powerDissipationW: power };
}

export interface MatchOptions {
  /**
   * The caller hands the project over (one it has just built and shown to no one): its
   * instances and its part list are changed in place instead of copied, which spares a copy of
   * every instance of a large board. The outcome holds the same values.
   */
  inPlace?: boolean;
}

/**
 * Re-matches every used part and never changes the project given. A part the match leaves as it
 * was keeps its object, and a project the match leaves as it was is answered itself, so a repeat
 * sync against an unchanged library changes nothing that the page would draw again.
 */
export function matchProjectToLibrary(
  project: PcbProject,
  records: readonly LibraryMatchRecord[],
  config: MatchConfig = DEFAULT_MATCH_CONFIG,
): PcbProject {
  return matchInstances(project, createPartMatcher(project, records, config), false);
}

/**
 * The match, then the active flags by part number, in one pass over the instances: the same
 * project as `applyActiveByPartNumber(matchProjectToLibrary(project, records), records)`, each
 * instance copied at most once.
 */
export function matchProjectAndActivate(
  project: PcbProject,
  records: readonly LibraryMatchRecord[],
  config: MatchConfig = DEFAULT_MATCH_CONFIG,
  options: MatchOptions = {},
): PcbProject {
  const matcher = createPartMatcher(project, records, config);
  return options.inPlace === true ? matchInstancesInPlace(project, matcher) : matchInstances(project, matcher, true);
}

/** As `matchInstances` with the flags, writing into the project's own instances. */
function matchInstancesInPlace(project: PcbProject, matcher: PartMatcher): PcbProject {
  const activeOf = activeByPartOf(matcher);
  const source = project.instances;
  for (const key of Object.keys(source)) {
    const instance = source[key];
    const power = libraryPowerFor(instance, matcher.hitOf(instance.partId));
    if (power !== undefined) instance.powerDissipationW = power;
    if (instance.activeSetByUser !== true) {
      const active = activeOf(instance.partId);
      if ((instance.active as unknown) !== active) instance.active = active;
    }
  }
  if (matcher.partsChanged) project.parts = matcher.parts;
  return project;
}

/** Whether a part's number is in the library, worked out once per part: many instances share one. */
function activeByPartOf(matcher: PartMatcher): (partId: string) => boolean {
  const activeByPart = new Map<string, boolean>();
  return (partId) => {
    let active = activeByPart.get(partId);
    if (active === undefined) {
      const part = Object.hasOwn(matcher.parts, partId) ? matcher.parts[partId] : undefined;
      const k = part ? normalizeMatchKey(part.partNumber) : "";
      active = k !== "" && matcher.libraryHas(k);
      activeByPart.set(partId, active);
    }
    return active;
  };
}

function matchInstances(project: PcbProject, matcher: PartMatcher, activate: boolean): PcbProject {
  const activeOf = activeByPartOf(matcher);
  const source = project.instances;
  const order = Object.keys(source);
  let instances: Record<string, ComponentInstance> | null = null;
  for (let i = 0; i < order.length; i++) {
    const key = order[i];
    const instance = source[key];
    let next = withLibraryPower(instance, matcher.hitOf(instance.partId));
    if (activate && instance.activeSetByUser !== true) {
      const active = activeOf(instance.partId);
      if ((next.active as unknown) !== active) next = { ...next, active };
    }
    if (instances === null) {
      if (next === instance) continue;
      // The copy starts at the first change, each key written once, in the same order.
      instances = createKeyedRecord<ComponentInstance>();
      for (let j = 0; j < i; j++) instances[order[j]] = source[order[j]];
    }
    instances[key] = next;
  }
  const parts = matcher.partsChanged ? matcher.parts : project.parts;
  if (instances) return { ...project, parts, instances };
  return parts !== project.parts ? { ...project, parts } : project;
}

/** Active exactly when the part number is in the library, except where the user set the flag;
 *  the same project when nothing changes. */
export function applyActiveByPartNumber(project: PcbProject, records: readonly LibraryMatchRecord[]): PcbProject {
  const keys = new Set<string>();
  for (const r of records) {
    const k = normalizeMatchKey(r.partNumber);
    if (k) keys.add(k);
  }
  // No match: every instance keeps its power, only the flags follow the library.
  const flagsOnly: PartMatcher = {
    libraryHas: (k) => keys.has(k),
    parts: project.parts,
    partsChanged: false,
    hitOf: () => undefined,
  };
  return matchInstances(project, flagsOnly, true);
}

/** The library record sent by the write-back of one part. */
export function buildWriteBackInput(project: PcbProject, partId: string): PartRecordInput | null {
  if (!partId || !Object.hasOwn(project.parts, partId)) return null;
  const part = project.parts[partId];
  let power = part.defaultPowerW;
  if (power === undefined) {
    for (const instance of Object.values(project.instances)) {
      if (instance.partId === partId && isFiniteNumber(instance.powerDissipationW)) {
        power = instance.powerDissipationW;
        break;
      }
    }
  }
  const input: PartRecordInput = { partNumber: part.partNumber };
  for (const field of MATCHED_FIELDS) {
    const value = field.library === "power" ? power : part[field.project];
    if (value !== undefined) (input as Fields<PartRecordInput>)[field.library] = value;
  }
  return input;
}

/** The part after the library answered the write-back: stored values copied, match manual. */
export function applyWriteBackRecord(part: PartDefinition, stored: PartRecord): PartDefinition {
  const next: PartDefinition = { ...part };
  for (const field of MATCHED_FIELDS) {
    if ("keptOnWriteBack" in field) continue;
    const value = stored[field.library];
    if (value === null || value === undefined) delete (next as Fields<PartDefinition>)[field.project];
    else (next as Fields<PartDefinition>)[field.project] = value;
  }
  next.match = { status: "manual", confidence: 100, source: "manual", matchedRecordId: part.partNumber };
  return next;
}
