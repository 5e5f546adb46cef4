// Whether a new scene would draw the same pixels as the one the canvas shows. An edit of a few
// instances hands the view a new component list in which only their entries are new objects; a
// power typed in the side colours changes nothing drawn, and a full draw of thousands of parts
// would then hold up the next key for nothing.
import { componentFill } from "../geometry/heatmap";
import { isShownInView, labelMinDimension, shapeOf } from "../geometry/footprints";
import type { BoardScene } from "./draw";

/**
 * True when `next` draws as `prev` does at the same view and size. Entries kept as the same
 * objects draw alike (their colour depends on their own values and the bounds, compared here);
 * replaced entries are compared on everything the draw reads of them.
 */
export function scenesDrawAlike(prev: BoardScene, next: BoardScene): boolean {
  if (prev === next) return true;
  return sameMembers(prev.selected, next.selected) && drawAlikeButSelection(prev, next);
}

/**
 * The reference designators whose selection differs when that is all that tells the two scenes
 * apart (empty when nothing does), or null when anything else drawn differs: a click through the
 * parts then redraws only the parts it changed.
 */
export function selectionChange(prev: BoardScene, next: BoardScene): string[] | null {
  if (!drawAlikeButSelection(prev, next)) return null;
  if (prev.selected === next.selected) return [];
  const changed: string[] = [];
  for (const refDes of prev.selected) if (!next.selected.has(refDes)) changed.push(refDes);
  for (const refDes of next.selected) if (!prev.selected.has(refDes)) changed.push(refDes);
  return changed;
}

function drawAlikeButSelection(prev: BoardScene, next: BoardScene): boolean {
  if (prev === next) return true;
  if (
    prev.outline !== next.outline ||
    !sameHoles(prev.holes, next.holes) ||
    prev.sideFilter !== next.sideFilter ||
    prev.sourceFormat !== next.sourceFormat ||
    prev.components.length !== next.components.length ||
    !sameShapes(prev, next) ||
    !sameFillRule(prev, next)
  )
    return false;
  const a = prev.components;
  const b = next.components;
  for (let i = 0; i < a.length; i++) {
    if (a[i] !== b[i] && !entriesDrawAlike(prev, next, i)) return false;
  }
  return true;
}

/** The colour mode and, for a heat map, the bounds its colours are scaled to. */
function sameFillRule(prev: BoardScene, next: BoardScene): boolean {
  const p = prev.fill;
  const n = next.fill;
  if (p.mode !== n.mode) return false;
  if (p.mode === "side") return true;
  const pb = p.mode === "power" ? p.power : p.density;
  const nb = n.mode === "power" ? n.power : n.density;
  return Object.is(pb.min, nb.min) && Object.is(pb.max, nb.max);
}

/** Every part's loops, so that an entry kept as the same object keeps its footprint. */
function sameShapes(prev: BoardScene, next: BoardScene): boolean {
  if (prev.shapes === next.shapes) return true;
  if (prev.shapes.size !== next.shapes.size) return false;
  for (const [id, shape] of prev.shapes) if (next.shapes.get(id)?.loops !== shape.loops) return false;
  return true;
}

/** The holes by value: the page hands in a new list of the same board's holes with each project. */
function sameHoles(p: BoardScene["holes"], n: BoardScene["holes"]): boolean {
  if (p === n) return true;
  if (p.length !== n.length) return false;
  for (let i = 0; i < p.length; i++) {
    if (!Object.is(p[i].x, n[i].x) || !Object.is(p[i].y, n[i].y) || !Object.is(p[i].dia, n[i].dia)) return false;
  }
  return true;
}

function sameMembers(p: ReadonlySet<string>, n: ReadonlySet<string>): boolean {
  if (p === n) return true;
  if (p.size !== n.size) return false;
  for (const key of p) if (!n.has(key)) return false;
  return true;
}

function entriesDrawAlike(prev: BoardScene, next: BoardScene, i: number): boolean {
  const pc = prev.components[i];
  const nc = next.components[i];
  const p = pc.instance;
  const n = nc.instance;
  if (
    p.refDes !== n.refDes ||
    p.partId !== n.partId ||
    !Object.is(p.x, n.x) ||
    !Object.is(p.y, n.y) ||
    !Object.is(p.rotation, n.rotation) ||
    p.side !== n.side ||
    isShownInView(pc, prev.sideFilter) !== isShownInView(nc, next.sideFilter)
  )
    return false;
  const ps = shapeOf(prev.shapes, pc);
  const ns = shapeOf(next.shapes, nc);
  if (ps.loops !== ns.loops) return false;
  if (!Object.is(labelMinDimension(pc, ps), labelMinDimension(nc, ns))) return false;
  // The selection is compared on its own, so only the colour before it is left.
  return componentFill(pc, prev.fill) === componentFill(nc, next.fill);
}
