// From the IDF readers' records to the project record: parts keyed by part number and package,
// instances by reference designator, the board with its kept sections, all in millimetres.

import { createDefaultPartThermal, createEmptyPcbProject } from "@/project/create";
import { getOwn } from "@/project/keyed";
import { boardOutlineExtent } from "@/project/outlineExtent";
import { linearUnitToMmScale, scalePcbProjectToMm } from "@/project/units";
import type { BoardSection, BoardSectionKind, GeoPoint, IdfOwner, PcbProject, PlacementStatus } from "@/project/types";
import { buildDefaultStackup } from "@/project/stackup";
import { dropRepeatedPointsOfLoops } from "@/project/geometry/loopPoints";

import { hasEmpPartGeometry, parseEmpPartGeometry, readEmpBlocks, type EmpBlocks } from "./emp";
import { idfPartKey, idfPartKeyPart } from "./partKey";
import { modelReachInUnit, scanEmnSections } from "./emn";
import { leadingInteger, leadingNumber, splitIdfLines, tokenizeIdfRecord } from "./fields";
import { readIdfUnitWord, readIdfVersion } from "./header";
import { isHoleWithinReach, parseDrilledHoleLine } from "./holes";
import { DEFAULT_BOARD_THICKNESS_MM, outlineLoopsToIdfLines, parseBoardOutlineSectionDetailed } from "./outline";
import type { EmnParseResult } from "./types";

export { idfPartKey, idfPartKeyPart };

const THOU_TO_MM = 0.0254;
const PART_MATERIAL = "Typical Plastic Package";
const KEPT_SECTION_KINDS: readonly BoardSectionKind[] = ["routeKeepout", "placeKeepout", "viaKeepout", "placeRegion"];

function sectionOwner(owner: IdfOwner | undefined): IdfOwner {
  return owner === "MCAD" || owner === "ECAD" ? owner : "UNOWNED";
}

/** Record 2 of an outline-like section: the first body line that is not an outline point. */
function readSectionRecord2(kind: BoardSectionKind, lines: readonly string[]): Partial<BoardSection> {
  const first = lines.find((line) => line.trim() !== "");
  const fields = first === undefined ? undefined : tokenizeIdfRecord(first.trim());
  // An outline point starts with its loop label; record 2 starts with a word.
  if (!fields || fields.length === 0 || leadingInteger(fields[0]) !== undefined) return {};
  switch (kind) {
    case "routeOutline":
    case "routeKeepout":
      return { layer: fields[0] };
    case "placeKeepout": {
      const height = leadingNumber(fields[1]);
      return height === undefined ? { side: fields[0] } : { side: fields[0], heightMm: height };
    }
    case "placeRegion":
      return fields[1] === undefined ? { side: fields[0] } : { side: fields[0], group: fields[1] };
    default:
      return {};
  }
}

/**
 * Each keep-out and region of the file, grouped by kind in the kept order, file order within.
 * `mmPerUnit` is the file unit's size, for telling repeated points apart.
 */
function keptSections(emn: EmnParseResult, reach: number, mmPerUnit: number): BoardSection[] {
  const sections: BoardSection[] = [];
  for (const kind of KEPT_SECTION_KINDS) {
    for (const region of emn.regions) {
      if (region.key !== kind || region.lines.length === 0) continue;
      // Only outline points go to the lines; record 2 becomes the typed fields.
      const loops = dropRepeatedPointsOfLoops(parseBoardOutlineSectionDetailed(region.lines, reach).result.outlineLoops, mmPerUnit);
      const lines = loops.length > 0 ? outlineLoopsToIdfLines(loops) : [...region.lines];
      sections.push({ kind, owner: sectionOwner(region.owner), lines, ...readSectionRecord2(kind, region.lines) });
    }
  }
  return sections;
}

/** The project of one board file, in millimetres, with a default stack-up and no library data. */
export function buildProjectFromIdf(emn: EmnParseResult): PcbProject {
  const project = createEmptyPcbProject();
  project.metadata.sourceFormat = "idf";
  const version = readIdfVersion(emn.sections.header);
  if (version !== undefined) project.metadata.idfVersion = version;
  const units = readIdfUnitWord(emn.sections.header);
  if (units !== undefined) project.metadata.units = units;

  const { parts, instances } = project;
  // Thousands of placements share a few hundred parts: each pair of names is keyed once.
  const partIds = new Map<string, Map<string, string>>();
  let unnamed = 0;
  const placements = emn.components;
  for (let i = 0; i < placements.length; i++) {
    const placement = placements[i];
    let refDes = placement.refDes;
    if (refDes === "") continue;
    // IDF 3.0 writes NOREFDES for every part without a reference designator (fiducials, heat
    // sinks, brackets); they are separate parts, not repeats of one.
    if (refDes.length === 8 && refDes.toUpperCase() === "NOREFDES" && ++unnamed > 1) {
      let key = `${refDes}_${unnamed}`;
      while (getOwn(instances, key) !== undefined) key = `${refDes}_${++unnamed}`;
      refDes = key;
    }
    let byPartNumber = partIds.get(placement.packageType);
    if (byPartNumber === undefined) {
      byPartNumber = new Map();
      partIds.set(placement.packageType, byPartNumber);
    }
    let partId = byPartNumber.get(placement.partNumber);
    if (partId === undefined) {
      const partNumber = idfPartKeyPart(placement.partNumber);
      const packageType = idfPartKeyPart(placement.packageType);
      partId = `${partNumber}::${packageType}`;
      byPartNumber.set(placement.partNumber, partId);
      if (getOwn(parts, partId) === undefined) {
        parts[partId] = { partNumber, packageType, materialName: PART_MATERIAL, thermal: createDefaultPartThermal() };
      }
    }
    const status = placement.placementStatus;
    // A repeated reference designator replaces the earlier one in its place.
    instances[refDes] = {
      refDes,
      partId,
      x: placement.x,
      y: placement.y,
      z: placement.z,
      rotation: placement.rotation,
      side: placement.side,
      placementStatus: status === "UNPLACED" || status === "MCAD" || status === "ECAD" ? status : "PLACED",
      active: true,
      visible: true,
    };
  }

  const board = project.board;
  const mmPerUnit = linearUnitToMmScale(units);
  // Copies, so scaling below leaves the reader's records as they were.
  board.outlineLoops = dropRepeatedPointsOfLoops(
    emn.outlineLoops.map((loop) => loop.map((p) => ({ ...p }))),
    mmPerUnit,
  );
  const reach = modelReachInUnit(units);
  for (const line of emn.sections.drilledHoles) {
    const hole = parseDrilledHoleLine(line.trim());
    if (hole !== undefined && isHoleWithinReach(hole, reach)) board.drilledHoles.push(hole);
  }
  board.thicknessMm = Number.isFinite(emn.stats.thickness) ? emn.stats.thickness : 0;
  board.stats = { width: emn.stats.width, height: emn.stats.height };
  board.sections = keptSections(emn, reach, mmPerUnit);

  scalePcbProjectToMm(project, units);
  // The default is millimetres, whatever the file's unit.
  if (emn.thicknessDefaulted) board.thicknessMm = DEFAULT_BOARD_THICKNESS_MM;
  board.stackup = buildDefaultStackup(board.thicknessMm);
  // The interface-material thickness is millimetres whatever the board file's unit.
  for (const id of Object.keys(parts)) parts[id].thermal = createDefaultPartThermal();
  return project;
}

/** Part outlines and heights of a library file, in millimetres, by part id. */
export interface EmpPartData {
  /** In the order the keys were first stored; with `wanted`, only the wanted ones. */
  outlines: Map<string, GeoPoint[][]>;
  heights: Map<string, number>;
  /** How many part ids have an outline, wanted or not. */
  outlineCount: number;
  /** The library file's issues of level error. */
  errorCount: number;
}

/**
 * The part data of a library file. With `wanted`, only the outlines of the part ids it accepts
 * are read into points (a library file often defines many more parts than the board places);
 * the others are only checked for having an outline at all.
 */
export function collectEmpPartData(empText: string | EmpBlocks, wanted?: (key: string) => boolean): EmpPartData {
  const outlines = new Map<string, GeoPoint[][]>();
  const heights = new Map<string, number>();
  const unreadOutlines = new Set<string>();
  const { components, units, diagnostics } = typeof empText === "string" ? readEmpBlocks(empText) : empText;
  for (let i = 0; i < components.length; i++) {
    const definition = components[i];
    const key = idfPartKey(definition.partNumber, definition.packageType);
    if (definition.heightMm !== undefined && definition.heightMm > 0) heights.set(key, definition.heightMm);
    if (wanted !== undefined && !wanted(key)) {
      if (!unreadOutlines.has(key) && hasEmpPartGeometry(definition.geometryLines)) unreadOutlines.add(key);
      continue;
    }
    const outline = parseEmpPartGeometry(definition.geometryLines);
    if (units[i] === "THOU") {
      for (const loop of outline) {
        for (const p of loop) {
          p.x *= THOU_TO_MM;
          p.y *= THOU_TO_MM;
          if (p.arcCenterX !== undefined) p.arcCenterX *= THOU_TO_MM;
          if (p.arcCenterY !== undefined) p.arcCenterY *= THOU_TO_MM;
        }
      }
    }
    // A Map keeps a key's first position when a later definition replaces its value.
    if (outline.length > 0) outlines.set(key, dropRepeatedPointsOfLoops(outline));
  }
  const errorCount = diagnostics.filter((d) => d.level === "error").length;
  return { outlines, heights, outlineCount: outlines.size + unreadOutlines.size, errorCount };
}

/**
 * Gives the project's parts their library outlines, planar sizes and heights, in place. A part
 * id in `aliases` takes the data of the library key it names (a block found by geometry name).
 */
export function applyEmpPartData(project: PcbProject, data: EmpPartData, aliases: ReadonlyMap<string, string> = new Map()): void {
  for (const id of Object.keys(project.parts)) {
    const part = project.parts[id];
    const key = aliases.get(id) ?? id;
    const outline = data.outlines.get(key);
    if (outline !== undefined) {
      part.geometry = outline;
      // A full circle (idfcyl writes a cylinder as centre and rim point) or an arc bulge reaches past
      // its end points.
      const extent = boardOutlineExtent(outline);
      const length = extent ? extent.maxX - extent.minX : 0;
      const width = extent ? extent.maxY - extent.minY : 0;
      if (!(part.lengthMm !== undefined && part.lengthMm > 0)) part.lengthMm = length;
      if (!(part.widthMm !== undefined && part.widthMm > 0)) part.widthMm = width;
    }
    const height = data.heights.get(key);
    if (height === undefined) continue;
    if (!(typeof part.heightMm === "number" && Number.isFinite(part.heightMm) && part.heightMm > 0)) part.heightMm = height;
  }
}

/** A board file's own thickness in millimetres, or nothing when it does not read as a number. */
export function emnThicknessMm(emnText: string): number | undefined {
  // Only the header and the board outline bear on the thickness.
  const { sections } = scanEmnSections(splitIdfLines(emnText));
  const unit = readIdfUnitWord(sections.header);
  const { thickness, thicknessDefaulted } = parseBoardOutlineSectionDetailed(sections.boardOutline, modelReachInUnit(unit)).result;
  if (thicknessDefaulted) return DEFAULT_BOARD_THICKNESS_MM;
  if (typeof thickness !== "number" || Number.isNaN(thickness)) return undefined;
  return thickness * linearUnitToMmScale(unit);
}

/** The thickness text the store shows for a board file: millimetres, shortest round-trip form. */
export function emnThicknessText(emnText: string): string | undefined {
  const mm = emnThicknessMm(emnText);
  return mm === undefined ? undefined : String(mm);
}

