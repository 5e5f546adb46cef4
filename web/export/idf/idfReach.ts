// The cleaned IDF holds only values an IDF reader reads back. Our importer refuses a coordinate,
// size or height past a kilometre (and past 1e21 a number would be written with an exponent,
// which IDF's fixed-point fields do not allow); a value that is not a finite number would be
// written as 0, a part moved to the origin. Such a value is not written: the export names what
// holds it and writes nothing.
import { isWithinModelReach } from "@/project/modelReach";
import { componentHeightMm, resolveComponent3dPlacement } from "@/project/placement";
import type { PcbProject } from "@/project/types";
import { isFiniteNumber } from "@/project/numbers";

import type { ExportComponent } from "../ecxml/components";

/** How many offenders the message names before it counts the rest. */
const NAMED = 5;

const reachable = (v: unknown) => typeof v === "number" && isWithinModelReach(v);

function loopsReachable(loops: readonly (readonly { x: number; y: number }[])[] | undefined): boolean {
  for (const loop of loops ?? []) {
    for (const p of loop) {
      if (!reachable(p.x) || !reachable(p.y)) return false;
    }
  }
  return true;
}

function shown(v: unknown): string {
  return typeof v === "number" ? `${v} mm` : String(v);
}

/** What of the board and its components the cleaned IDF could not hold; empty when all fits. */
export function valuesPastIdfReach(project: PcbProject, components: readonly ExportComponent[], thicknessOverrideMm?: number): string[] {
  const out: string[] = [];
  const board = project.board;
  const thickness = isFiniteNumber(thicknessOverrideMm) ? thicknessOverrideMm : board.thicknessMm;
  if (isFiniteNumber(thickness) && !reachable(thickness)) out.push(`the board thickness (${shown(thickness)})`);
  if (!loopsReachable(board.outlineLoops)) out.push("the board outline");
  const holes = (board.drilledHoles ?? []).filter((h) => !reachable(h.x) || !reachable(h.y) || !reachable(h.dia));
  if (holes.length > 0) out.push(`${holes.length} drilled hole(s)`);
  // Parts are shared by many placements: each part's outline is checked once.
  const outlineFits = new Map<unknown, boolean>();
  for (const { instance, part } of components) {
    const ref = instance.refDes;
    if (!reachable(instance.x) || !reachable(instance.y) || (instance.z !== undefined && !reachable(instance.z))) {
      out.push(`the position of ${ref}`);
    }
    const height = resolveComponent3dPlacement(instance.side, componentHeightMm(instance, part), 0).heightMm;
    if (!reachable(height)) out.push(`the height of ${ref} (${shown(height)})`);
    let fits = outlineFits.get(part);
    if (fits === undefined) outlineFits.set(part, (fits = loopsReachable(part?.geometry)));
    if (!fits) out.push(`the outline of ${ref}`);
  }
  return out;
}

/** The export's refusal when something could not be written. */
export function idfReachError(offenders: readonly string[]): Error {
  const named = offenders.slice(0, NAMED).join(", ");
  const more = offenders.length > NAMED ? ` and ${offenders.length - NAMED} more` : "";
  return new Error(
    `The cleaned IDF cannot hold ${named}${more}: IDF readers read back only finite values within 1 km (1,000,000 mm). Nothing was written.`,
  );
}
