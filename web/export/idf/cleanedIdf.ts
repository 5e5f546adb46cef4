// The cleaned IDF 3.0 pair for a thermal solver: the board file with its outline, kept
// keep-out and region sections, de-duplicated holes and the active components' placement,
// and the library file with one outline and thermal properties per distinct part, both in
// millimetres and packed into one zip.
import { encodeText } from "@/import/archive";
import { writeArchive } from "@/import/archive/write";
import { formatDrilledHoleLine, normalizeDrilledHoleLines } from "@/import/idf/holes";
import { formatIdfNumber, quoteIdfString } from "@/import/idf/fields";
import { outlineLoopsToIdfLines } from "@/import/idf/outline";
import { contourAngle, isFullCircleAngle } from "@/project/contour";
import { filterPersistedBoardSections } from "@/project/normalize";
import { componentHeightMm, idfRotationDeg, isTopBoardSide, resolveComponent3dPlacement } from "@/project/placement";
import type { BoardSection, BoardSectionKind, GeoPoint, PcbProject } from "@/project/types";
import { EDITION } from "@/shell/edition";
import { convexHullOfLoops, findCircleLoop, loopContainsPoint } from "@/project/geometry/loops";
import { polygonArea } from "@/project/geometry/polygon";

import { collectActiveComponents, loopExtentPoints, type ExportComponent } from "../ecxml/components";
import { bytesBlob, type ExportFileResult } from "../exportFile";
import { safeNamePart, sanitizeIdfName, stripLastExtension } from "../fileNames";
import { singleLineText } from "../safeText";
import { idfGeometryNames } from "./geometryNames";
import { idfReachError, valuesPastIdfReach } from "./idfReach";
import { orientIdfLoops } from "./loopDirection";
import { isFiniteNumber } from "@/project/numbers";
import { instancePowerW } from "@/project/power";

export interface CleanedIdfArgs {
  project: PcbProject;
  sourceFileName?: string | null;
  thicknessOverrideMm?: number;
  /** The clock of the header time stamps; now when absent. */
  now?: Date;
}

export interface CleanedIdfResult extends ExportFileResult {
  exportedComponentCount: number;
}

const SECTION_NAMES: Record<BoardSectionKind, string> = {
  routeOutline: "ROUTE_OUTLINE",
  routeKeepout: "ROUTE_KEEPOUT",
  placeKeepout: "PLACE_KEEPOUT",
  viaKeepout: "VIA_KEEPOUT",
  placeRegion: "PLACE_REGION",
};

/**
 * The record between a section's header and its points: the routing layers, or the board side
 * with the height limit or component group. A section read from a file that gave none (or kept
 * by an older project record) gets the widest one, so the file stays readable.
 */
export function sectionRecord2(section: BoardSection): string | undefined {
  const field = (text: string) => quoteIdfString(singleLineText(text));
  switch (section.kind) {
    case "routeOutline":
    case "routeKeepout":
      return field(section.layer ?? "ALL");
    case "placeKeepout":
      return `${field(section.side ?? "BOTH")} ${formatIdfNumber(section.heightMm ?? 0)}`;
    case "placeRegion":
      return section.group === undefined ? field(section.side ?? "BOTH") : `${field(section.side ?? "BOTH")} ${field(section.group)}`;
    default:
      return undefined;
  }
}

/**
 * The section's point lines as loops ordered by label, as the import reads them; undefined
 * unless every line is one "label x y angle" record of finite numbers.
 */
function sectionLoops(lines: readonly string[]): { label: number; points: LoopPoint[] }[] | undefined {
  const loops = new Map<number, LoopPoint[]>();
  for (const line of lines) {
    const fields = line.trim().split(/[ \t]+/);
    if (fields.length !== 4) return undefined;
    const [label, x, y, angle] = fields.map(Number);
    if (!Number.isInteger(label) || label < 0 || ![x, y, angle].every(Number.isFinite)) return undefined;
    const loop = loops.get(label);
    if (loop) loop.push({ x, y, angle });
    else loops.set(label, [{ x, y, angle }]);
  }
  return [...loops].sort((a, b) => a[0] - b[0]).map(([label, points]) => ({ label, points }));
}

/**
 * The section's point lines in IDF's loop directions. Lines that are all point records and
 * already run that way are kept as they were; otherwise the loops are written again, closed.
 */
function orientedSectionLines(lines: readonly string[]): readonly string[] {
  const loops = sectionLoops(lines);
  if (loops === undefined || loops.length === 0) return lines;
  const closed = closeIdfLoops(loops.map((l) => l.points));
  const oriented = orientIdfLoops(closed);
  // Kept only when no loop had to be closed or turned.
  const unchanged = oriented.every((loop, k) => loop.length === loops[k].points.length && loop.every((p, i) => p === closed[k][i]));
  if (unchanged) return lines;
  const out: string[] = [];
  oriented.forEach((loop, k) => {
    for (const p of loop) out.push(`${loops[k].label} ${formatIdfNumber(p.x)} ${formatIdfNumber(p.y)} ${formatIdfNumber(p.angle ?? 0)}`);
  });
  return out;
}

/**
 * Record 2 and the kept lines, each one line: a line break that a project file put in a line
 * would start a record of its own. Tabs stay, as the field separators they may be.
 */
function sectionBodyLines(section: BoardSection): string[] {
  const record2 = sectionRecord2(section);
  const lines = orientedSectionLines(section.lines).map((line) => line.replace(/[\r\n]/g, "_"));
  return record2 === undefined ? lines : [record2, ...lines];
}

const PLACEMENT_STATUSES = ["UNPLACED", "MCAD", "ECAD"];

function two(n: number): string {
  return String(n).padStart(2, "0");
}

/** YYYY/MM/DD.HH:MM:SS in local time. */
export function formatIdfTimestamp(date: Date): string {
  const day = `${date.getFullYear()}/${two(date.getMonth() + 1)}/${two(date.getDate())}`;
  return `${day}.${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
}

export function formatIdfSectionHeader(name: string, owner = "UNOWNED"): string {
  const word = owner.trim().toUpperCase();
  const kept = word === "MCAD" || word === "ECAD" ? word : "UNOWNED";
  return `.${name.replace(/^\./, "").toUpperCase()} ${kept}`;
}

interface LoopPoint {
  x: number;
  y: number;
  angle?: number;
}

/**
 * IDF readers expect a loop that is not a circle to end on its first point; the project keeps
 * its loops open, so the first point is repeated at the end where it is not already there.
 */
export function closeIdfLoops<P extends LoopPoint>(loops: readonly (readonly P[])[]): LoopPoint[][] {
  return loops.map((loop) => {
    if (loop.length < 2 || loop.slice(1).some((p) => isFullCircleAngle(contourAngle(p)))) return [...loop];
    const first = loop[0];
    const last = loop[loop.length - 1];
    const closed = formatIdfNumber(first.x) === formatIdfNumber(last.x) && formatIdfNumber(first.y) === formatIdfNumber(last.y);
    return closed ? [...loop] : [...loop, { x: first.x, y: first.y, angle: 0 }];
  });
}

function loopArea(loop: readonly GeoPoint[]): number {
  const circle = findCircleLoop(loop);
  return circle ? Math.PI * circle.radius * circle.radius : polygonArea(loop);
}

function enclosingLoop(loops: readonly (readonly GeoPoint[])[]): readonly GeoPoint[] | undefined {
  return loops.find((outer) =>
    loops.every((other) => other === outer || loopExtentPoints(other).every((p) => loopContainsPoint(outer, p.x, p.y))),
  );
}

/**
 * The loop that encloses all the others, else the largest (ties to the later loop, as the STEP
 * solid chooses its outer loop).
 */
export function selectOuterLoop(loops: readonly (readonly GeoPoint[])[]): readonly GeoPoint[] | undefined {
  const usable = loops.filter((loop) => loop.length > 0);
  if (usable.length <= 1) return usable[0];
  const enclosing = enclosingLoop(usable);
  if (enclosing) return enclosing;
  let best = usable[0];
  let bestArea = -1;
  for (const loop of usable) {
    const area = loopArea(loop);
    if (area >= bestArea) {
      best = loop;
      bestArea = area;
    }
  }
  return best;
}

/**
 * An IDF component outline section holds one loop: the loop that encloses all the others, else
 * (islands that lie apart) one loop around them all, their convex hull.
 */
export function selectIdfPartOutline(loops: readonly (readonly GeoPoint[])[]): readonly GeoPoint[] | undefined {
  const usable = loops.filter((loop) => loop.length > 0);
  if (usable.length <= 1) return usable[0];
  const enclosing = enclosingLoop(usable);
  if (enclosing) return enclosing;
  const hull = convexHullOfLoops(usable);
  return hull.length >= 3 ? hull : selectOuterLoop(usable);
}

function quoted(text: string | undefined, fallback: string): string {
  return `"${sanitizeIdfName(text, fallback)}"`;
}

function placementLines(
  components: readonly ExportComponent[],
  sourceFormat: string | undefined,
  geometryNames: ReadonlyMap<ExportComponent, string>,
): string[] {
  const lines: string[] = [];
  for (const component of components) {
    const { instance, part } = component;
    lines.push(
      [`"${geometryNames.get(component)}"`, quoted(part?.partNumber, "UNKNOWN_PART"), quoted(instance.refDes, "UNKNOWN_REF")].join(" "),
    );
    const status = (instance.placementStatus ?? "PLACED").trim().toUpperCase();
    lines.push(
      [
        formatIdfNumber(instance.x),
        formatIdfNumber(instance.y),
        formatIdfNumber(instance.z ?? 0),
        formatIdfNumber(idfRotationDeg(instance.rotation, sourceFormat)),
        isTopBoardSide(instance.side) ? "TOP" : "BOTTOM",
        PLACEMENT_STATUSES.includes(status) ? status : "PLACED",
      ].join(" "),
    );
  }
  return lines;
}

export function buildCleanedEmn(
  args: CleanedIdfArgs,
  components: readonly ExportComponent[],
  timestamp: string,
  geometryNames: ReadonlyMap<ExportComponent, string> = idfGeometryNames(components),
): string {
  const { project } = args;
  const board = project.board;
  const thickness = isFiniteNumber(args.thicknessOverrideMm) ? args.thicknessOverrideMm : isFiniteNumber(board.thicknessMm) ? board.thicknessMm : 0;
  const source = args.sourceFileName == null ? "" : stripLastExtension(args.sourceFileName);
  const boardName = sanitizeIdfName(source, `${EDITION.productName}_Project`);
  const lines = [
    ".HEADER",
    `BOARD_FILE 3.0 "${EDITION.productName}" ${timestamp} 1`,
    `"${boardName}" MM`,
    ".END_HEADER",
    formatIdfSectionHeader("BOARD_OUTLINE", "UNOWNED"),
    formatIdfNumber(thickness),
    ...outlineLoopsToIdfLines(orientIdfLoops(closeIdfLoops(board.outlineLoops ?? []))),
    ".END_BOARD_OUTLINE",
  ];
  for (const section of filterPersistedBoardSections(board.sections)) {
    const name = SECTION_NAMES[section.kind];
    if (name === undefined || !Array.isArray(section.lines) || section.lines.length === 0) continue;
    lines.push(formatIdfSectionHeader(name, section.owner));
    appendLines(lines, sectionBodyLines(section));
    lines.push(`.END_${name}`);
  }
  const holes = normalizeDrilledHoleLines((board.drilledHoles ?? []).map((hole) => formatDrilledHoleLine(hole)));
  if (holes.length > 0) {
    lines.push(".DRILLED_HOLES");
    appendLines(lines, holes);
    lines.push(".END_DRILLED_HOLES");
  }
  lines.push(".PLACEMENT");
  appendLines(lines, placementLines(components, project.metadata?.sourceFormat, geometryNames));
  lines.push(".END_PLACEMENT");
  return lines.join("\n") + "\n";
}

// A board can hold more lines than one call takes arguments, so they are never spread into push.
function appendLines(lines: string[], items: readonly string[]): void {
  for (const item of items) lines.push(item);
}

export function buildCleanedEmp(
  components: readonly ExportComponent[],
  timestamp: string,
  geometryNames: ReadonlyMap<ExportComponent, string> = idfGeometryNames(components),
): string {
  const lines = [".HEADER", `LIBRARY_FILE 3.0 "${EDITION.productName}" ${timestamp} 1`, ".END_HEADER"];
  const representatives = new Map<string, ExportComponent>();
  for (const component of components) {
    const key = `${geometryNames.get(component)}|||${component.part?.partNumber ?? ""}`;
    if (!representatives.has(key)) representatives.set(key, component);
  }
  for (const component of representatives.values()) {
    const { instance, part } = component;
    const outline = selectIdfPartOutline(part?.geometry ?? []);
    if (!part || !outline) continue;
    const height = resolveComponent3dPlacement(instance.side, componentHeightMm(instance, part), 0).heightMm;
    lines.push(
      ".ELECTRICAL",
      `"${geometryNames.get(component)}" ${quoted(part.partNumber, "UNKNOWN_PART")} MM ${formatIdfNumber(height)}`,
      ...outlineLoopsToIdfLines(orientIdfLoops(closeIdfLoops([outline]))),
    );
    const watts = instancePowerW(instance, part);
    const power = watts === undefined ? undefined : watts * 1000;
    const props: [string, number | undefined][] = [
      ["THETA_JB", part.rjbKPerW],
      ["THETA_JC", part.rjcKPerW],
      ["POWER_OPR", power],
      ["TJ_MAX", part.tjLimitC],
      ["TC_MAX", part.tcLimitC],
    ];
    for (const [name, value] of props) if (isFiniteNumber(value)) lines.push(`PROP ${name} ${formatIdfNumber(value)}`);
    lines.push(".END_ELECTRICAL");
  }
  return lines.join("\n") + "\n";
}

export async function exportIdfFromCanonicalProject(args: CleanedIdfArgs): Promise<CleanedIdfResult> {
  const now = args.now ?? new Date();
  const timestamp = formatIdfTimestamp(now);
  const components = collectActiveComponents(args.project);
  const pastReach = valuesPastIdfReach(args.project, components, args.thicknessOverrideMm);
  if (pastReach.length > 0) throw idfReachError(pastReach);
  // The placements and the library outlines name the same geometries: the names are chosen once.
  const geometryNames = idfGeometryNames(components);
  const source = args.sourceFileName == null ? "" : stripLastExtension(args.sourceFileName);
  const base = safeNamePart(sanitizeIdfName(source, `${EDITION.productName.toLowerCase()}_project`));
  const bytes = await writeArchive(
    [
      { path: `${base}_cleaned.emn`, data: encodeText(buildCleanedEmn(args, components, timestamp, geometryNames)) },
      { path: `${base}_cleaned.emp`, data: encodeText(buildCleanedEmp(components, timestamp, geometryNames)) },
    ],
    ".zip",
  );
  return { blob: bytesBlob(bytes, "application/zip"), filename: `${base}_cleaned_idf.zip`, exportedComponentCount: components.length };
}
