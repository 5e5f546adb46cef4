// The canonical form of a project: cleaned outline loops, a board extent, lists of holes and
// kept sections, and a planar size for every part without footprint geometry. Runs on every
// change of the store's project, so it copies only what changes: an unchanged branch keeps its
// identity and a normalised project comes back as the very same object.
import { SECTION_KINDS_NEVER_KEPT } from "./constants";
import { dropRepeatedPointsOfLoops } from "./geometry/loopPoints";
import { createKeyedRecord, getOwn } from "./keyed";
import { resolveComponentPlanarSize } from "./placement";
import type {
  BoardOutlinePoint,
  BoardSection,
  BoardStats,
  KeyedRecord,
  PartDefinition,
  PcbBoard,
  PcbProject,
} from "./types";
import { isPositiveNumber } from "./numbers";

export function normalizeBoardOutlineLoops(loops: BoardOutlinePoint[][] | null | undefined): BoardOutlinePoint[][] {
  return Array.isArray(loops) ? dropRepeatedPointsOfLoops(loops) : [];
}

function isNeverKept(section: BoardSection): boolean {
  return SECTION_KINDS_NEVER_KEPT.includes(section?.kind);
}

export function filterPersistedBoardSections(sections: BoardSection[] | null | undefined): BoardSection[] {
  if (!Array.isArray(sections)) return [];
  return sections.some(isNeverKept) ? sections.filter((section) => !isNeverKept(section)) : sections;
}

function outlineExtent(loops: BoardOutlinePoint[][]): BoardStats {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const loop of loops) {
    if (!Array.isArray(loop)) continue;
    for (const point of loop) {
      if (!Number.isFinite(point?.x) || !Number.isFinite(point?.y)) continue;
      if (point.x < minX) minX = point.x;
      if (point.x > maxX) maxX = point.x;
      if (point.y < minY) minY = point.y;
      if (point.y > maxY) maxY = point.y;
    }
  }
  return minX === Infinity ? { width: 0, height: 0 } : { width: maxX - minX, height: maxY - minY };
}

function normalizeBoard(board: PcbBoard): PcbBoard {
  const outlineLoops = normalizeBoardOutlineLoops(board.outlineLoops);
  const drilledHoles = Array.isArray(board.drilledHoles) ? board.drilledHoles : [];
  const sections = filterPersistedBoardSections(board.sections);
  const stored = board.stats;
  const widthValid = isPositiveNumber(stored?.width);
  const heightValid = isPositiveNumber(stored?.height);
  let stats: BoardStats;
  if (stored && widthValid && heightValid) {
    stats = stored;
  } else {
    const box = outlineExtent(outlineLoops);
    const width = widthValid ? stored!.width : box.width;
    const height = heightValid ? stored!.height : box.height;
    stats = stored && stored.width === width && stored.height === height ? stored : { width, height };
  }
  if (
    outlineLoops === board.outlineLoops &&
    drilledHoles === board.drilledHoles &&
    sections === board.sections &&
    stats === stored
  ) {
    return board;
  }
  return { ...board, outlineLoops, drilledHoles, sections, stats };
}

function normalizePart(part: PartDefinition): PartDefinition {
  if (Array.isArray(part.geometry) && part.geometry.length > 0) return part;
  const { lengthMm, widthMm } = resolveComponentPlanarSize(part.lengthMm, part.widthMm);
  if (lengthMm === part.lengthMm && widthMm === part.widthMm) return part;
  return { ...part, lengthMm, widthMm };
}

function normalizeParts(parts: KeyedRecord<PartDefinition>): KeyedRecord<PartDefinition> {
  const keys = Object.keys(parts);
  let result: KeyedRecord<PartDefinition> | null = null;
  for (let i = 0; i < keys.length; i++) {
    const part = parts[keys[i]];
    const normalized = normalizePart(part);
    if (normalized !== part && result === null) {
      result = createKeyedRecord<PartDefinition>();
      for (let j = 0; j < i; j++) result[keys[j]] = parts[keys[j]];
    }
    if (result !== null) result[keys[i]] = normalized;
  }
  return result ?? parts;
}

function withoutRepeatedOutlinePoints(parts: KeyedRecord<PartDefinition>): KeyedRecord<PartDefinition> {
  const keys = Object.keys(parts);
  let result: KeyedRecord<PartDefinition> | null = null;
  for (let i = 0; i < keys.length; i++) {
    const part = parts[keys[i]];
    const geometry = Array.isArray(part.geometry) ? dropRepeatedPointsOfLoops(part.geometry) : part.geometry;
    if (geometry !== part.geometry && result === null) {
      result = createKeyedRecord<PartDefinition>();
      for (let j = 0; j < i; j++) result[keys[j]] = parts[keys[j]];
    }
    if (result !== null) result[keys[i]] = geometry === part.geometry ? part : { ...part, geometry };
  }
  return result ?? parts;
}

/**
 * A project read from a project file, in canonical form. Files saved before the readers dropped
 * repeated points hold part outlines with them; they are dropped here, once, by the rule the
 * readers follow, so the outputs get the outlines a fresh import gives. The store does not
 * repeat this on every edit: only a project file brings such outlines in.
 */
export function normalizeOpenedPcbProject(project: PcbProject): PcbProject {
  const parts = withoutRepeatedOutlinePoints(project.parts);
  return normalizePcbProject(parts === project.parts ? project : { ...project, parts });
}

// Projects already in canonical form (projects are never changed in place): the store
// normalises every project it is handed, and an edit of a 10,000-part board must not walk the
// whole board again for the one part or instance it changed.
const canonical = new WeakSet<PcbProject>();

/** Whether `project` is known to be in canonical form (it came from a normalisation). */
export function isCanonicalProject(project: PcbProject): boolean {
  return canonical.has(project);
}

/**
 * The project in canonical form. Never changes its argument; returns the argument itself when
 * nothing needs to change, else a copy that shares every untouched branch (instances and
 * metadata always).
 */
export function normalizePcbProject(project: PcbProject): PcbProject {
  if (canonical.has(project)) return project;
  const board = normalizeBoard(project.board);
  const parts = normalizeParts(project.parts);
  const result = board === project.board && parts === project.parts ? project : { ...project, board, parts };
  canonical.add(result);
  return result;
}

/**
 * `edited`, made from `base` by replacing instances, metadata or the parts named in `partIds`
 * (the board itself untouched), in canonical form. When `base` is canonical, only the named
 * parts are normalised; otherwise, or when the board changed, the whole project is. Gives the
 * project `normalizePcbProject(edited)` gives.
 */
export function normalizeEditedProject(base: PcbProject, edited: PcbProject, partIds: Iterable<string> = []): PcbProject {
  if (canonical.has(edited)) return edited;
  if (!canonical.has(base) || edited.board !== base.board) return normalizePcbProject(edited);
  let parts = edited.parts;
  for (const partId of partIds) {
    const part = getOwn(parts, partId);
    if (!part) continue;
    const normalized = normalizePart(part);
    if (normalized === part) continue;
    // A changed record keeps its keys in their order.
    if (parts === edited.parts) {
      const copy = createKeyedRecord<PartDefinition>();
      for (const key of Object.keys(parts)) copy[key] = parts[key];
      parts = copy;
    }
    parts[partId] = normalized;
  }
  const result = parts === edited.parts ? edited : { ...edited, parts };
  canonical.add(result);
  return result;
}
