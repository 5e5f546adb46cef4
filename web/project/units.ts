// Unit words of board files and the one conversion of a freshly built project to millimetres.
import type { BoardOutlinePoint, BoardSection, GeoPoint, PcbProject } from "./types";

const MICRO_SIGN = "\u00b5";
const GREEK_MU = "\u03bc";

/** Factor from the unit `word` to millimetres; an absent word counts as millimetres. */
export function linearUnitToMmScale(word: string | null | undefined): number {
  return knownUnitScale(word) ?? 1;
}

/** Whether the unit word is one the readers know (an absent word is millimetres). */
export function isKnownLinearUnit(word: string | null | undefined): boolean {
  return knownUnitScale(word) !== undefined;
}

function knownUnitScale(word: string | null | undefined): number | undefined {
  const unit = (word ?? "MM").trim().toUpperCase();
  switch (unit) {
    case "MM":
    case "MILLIMETER":
    case "MILLIMETRE":
      return 1;
    case "MIL":
    case "THOU":
      return 0.0254;
    case "INCH":
    case "IN":
      return 25.4;
    case "UM":
    case "MICRON":
    case "MICRONS":
      return 0.001;
  }
  // Upper-casing the micro sign gives the Greek capital mu; accept every spelling of "µm".
  if (unit.length === 2 && unit[1] === "M" && [MICRO_SIGN, GREEK_MU, "\u039c"].includes(unit[0])) return 0.001;
  return undefined;
}

function scalePoint(point: BoardOutlinePoint | GeoPoint, f: number): void {
  point.x *= f;
  point.y *= f;
  if (point.arcCenterX !== undefined) point.arcCenterX *= f;
  if (point.arcCenterY !== undefined) point.arcCenterY *= f;
}

function scaleLoops(loops: (BoardOutlinePoint | GeoPoint)[][] | undefined, f: number): void {
  if (!Array.isArray(loops)) return;
  for (const loop of loops) {
    if (!Array.isArray(loop)) continue;
    for (const point of loop) scalePoint(point, f);
  }
}

const OUTLINE_LABEL = /^\d+$/;

function readNumber(field: string | undefined): number | null {
  if (field === undefined || field === "") return null;
  const value = Number(field);
  return Number.isFinite(value) ? value : null;
}

/**
 * Scales the x and y of one IDF outline record ("label x y angle ..."), written with six
 * decimals; a line that is not such a record (a keep-out's side and height line, free text)
 * stays as it is.
 */
export function scaleIdfOutlineLine(line: string, f: number): string {
  const fields = line.trim().split(/\s+/);
  if (fields.length < 3 || !OUTLINE_LABEL.test(fields[0])) return line;
  const x = readNumber(fields[1]);
  const y = readNumber(fields[2]);
  if (x === null || y === null) return line;
  fields[1] = (x * f).toFixed(6);
  fields[2] = (y * f).toFixed(6);
  return fields.join(" ");
}

function scaleSections(sections: BoardSection[] | undefined, f: number): void {
  if (!Array.isArray(sections)) return;
  for (const section of sections) {
    if (Array.isArray(section?.lines)) section.lines = section.lines.map((line) => scaleIdfOutlineLine(line, f));
    if (typeof section?.heightMm === "number") section.heightMm *= f;
  }
}

/**
 * Converts a project freshly built in the unit `word` to millimetres, in place. Called only on a
 * project not yet in the store. Angles, rotations, labels, electrical and thermal values stay;
 * the interface-material thickness is already in millimetres. Keep-out and region outlines are
 * scaled with the board so that the cleaned IDF export, which declares millimetres, is right.
 */
export function scalePcbProjectToMm(project: PcbProject, word: string | null | undefined): void {
  const f = linearUnitToMmScale(word);
  if (f === 1) return;
  const board = project.board;
  scaleLoops(board.outlineLoops, f);
  board.thicknessMm *= f;
  if (board.stats) {
    board.stats.width *= f;
    board.stats.height *= f;
  }
  for (const hole of board.drilledHoles ?? []) {
    hole.x *= f;
    hole.y *= f;
    hole.dia *= f;
  }
  if (board.stackup) {
    for (const layer of board.stackup.layers ?? []) {
      if (layer.thickness !== undefined) layer.thickness *= f;
    }
    if (board.stackup.totalThickness !== undefined) board.stackup.totalThickness *= f;
  }
  scaleSections(board.sections, f);
  for (const key of Object.keys(project.instances)) {
    const instance = project.instances[key];
    instance.x *= f;
    instance.y *= f;
    if (instance.z !== undefined) instance.z *= f;
    if (instance.heightMm !== undefined) instance.heightMm *= f;
  }
  for (const key of Object.keys(project.parts)) {
    const part = project.parts[key];
    if (part.lengthMm !== undefined) part.lengthMm *= f;
    if (part.widthMm !== undefined) part.widthMm *= f;
    if (part.heightMm !== undefined) part.heightMm *= f;
    scaleLoops(part.geometry, f);
  }
}
