// The board outline of the main step (profile, outline or rout layers), the closed loops of
// KiCad fabrication layers, and the board size of an outline.
import type { ArchiveEntry } from "@/import/archive";
import { entryText } from "@/import/archive";
import type { PcbStats } from "@/import/idf/types";
import type { BoardOutlinePoint } from "@/project/types";
import { isWithinModelReach } from "@/project/modelReach";
import { dropRepeatedLoopPoints } from "@/project/geometry/loopPoints";
import { dropNestedHoleContours, parseOdbContours, sampleContour, scaleLoops } from "./contours";
import { boundsOf } from "./bounds";
import { isInStep } from "./paths";
import type { ReaderReport } from "../domain/diagnostics";
import { inchOrMmFactor, odbUnitFactor, unknownUnitMessage, type OdbJobUnit } from "./text";

const DIRECT_OUTLINE = /(?:^|\/)steps\/[^/]+\/(?:eda\/)?(?:profile|outline)(?:\/[^/]+)?$/i;
const LAYER_FEATURES = /(?:^|\/)steps\/[^/]+\/layers\/([^/]+)\/features$/i;

function outlinePriority(path: string): number | null {
  if (DIRECT_OUTLINE.test(path)) return 500;
  const m = LAYER_FEATURES.exec(path);
  if (!m) return null;
  const layer = m[1].toLowerCase();
  if (layer === "profile") return 400;
  if (layer === "outline") return 300;
  if (layer === "rout" || layer === "route" || layer === "routing") return 200;
  return null;
}

function boxArea(loop: readonly BoardOutlinePoint[]): number {
  const b = loop.length < 2 ? null : boundsOf(loop);
  return b ? (b.maxX - b.minX) * (b.maxY - b.minY) : 0;
}

/** The best-scoring outline candidate's loops, in millimetres. */
export function extractBoardOutlineFromOdbEntries(
  entries: readonly ArchiveEntry[],
  mainStep?: string,
  options: { jobUnit?: OdbJobUnit; report?: ReaderReport } = {},
): { outlineLoops: BoardOutlinePoint[][] } {
  let best: { score: number; loops: BoardOutlinePoint[][] } | null = null;
  for (const entry of entries) {
    if (mainStep !== undefined && !isInStep(entry.path, mainStep)) continue;
    const priority = outlinePriority(entry.path);
    if (priority === null) continue;
    const text = entryText(entry);
    const f = odbUnitFactor(text, options.jobUnit, (word) => options.report?.(unknownUnitMessage(entry.path, word), "UNITS_UNKNOWN"));
    const { loops, dropped } = scaleLoops(dropNestedHoleContours(parseOdbContours(text)).map((c) => c.points), f);
    if (dropped > 0) {
      options.report?.(`${dropped.toLocaleString()} outline point(s) of ${entry.path} were dropped: not finite numbers within 1 km (1,000,000 mm).`);
    }
    if (loops.length === 0) continue;
    let area = 0;
    for (const loop of loops) area = Math.max(area, boxArea(loop));
    const score = priority + area + loops.reduce((n, l) => n + l.length, 0);
    if (best === null || score > best.score) best = { score, loops };
  }
  return { outlineLoops: best?.loops ?? [] };
}

/** The board size of the loops; null without points, or (told to `report`) when it is not finite. */
export function computeStatsFromOutline(loops: readonly BoardOutlinePoint[][], report?: (message: string) => void): PcbStats | null {
  // Arcs count with their whole sweep: a round board's arc end points span only its diameter.
  const b = boundsOf(loops.flatMap((loop) => sampleContour(loop)));
  if (!b) return null;
  const width = Math.max(b.maxX - b.minX, 0);
  const height = Math.max(b.maxY - b.minY, 0);
  // Points near the largest a double holds are finite, but the span between them, or an arc
  // about a centre that far out, is not.
  if (!Number.isFinite(width) || !Number.isFinite(height)) {
    report?.("The board outline's size was not used: it is not a finite number in millimetres.");
    return null;
  }
  return { width, height, thickness: 0 };
}

const FAB_EPS = 1e-4;
const near = (ax: number, ay: number, bx: number, by: number) => Math.abs(ax - bx) <= FAB_EPS && Math.abs(ay - by) <= FAB_EPS;

/** Closed loops (mm) chained from the L segments of a fabrication layer's features text. */
export function chainFabLoops(text: string, unitFactor: number, onDropped?: () => void): BoardOutlinePoint[][] {
  const loops: BoardOutlinePoint[][] = [];
  let chain: { x: number; y: number }[] = [];
  const close = () => {
    if (chain.length >= 4 && near(chain[0].x, chain[0].y, chain.at(-1)!.x, chain.at(-1)!.y)) {
      const pts = chain.slice(0, -1).map((p, i) => ({ x: p.x * unitFactor, y: p.y * unitFactor, id: i + 1 }));
      // A loop becomes a component's shape whole: one corner past a kilometre drops all of it.
      if (pts.length >= 3 && pts.every((p) => isWithinModelReach(p.x) && isWithinModelReach(p.y))) loops.push(dropRepeatedLoopPoints(pts));
      else if (pts.length >= 3) onDropped?.();
      chain = [];
    }
  };
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    const segment = /^L\s/i.test(line) ? line.split(/\s+/).slice(1, 5).map(Number) : null;
    if (!segment || segment.length < 4 || !segment.every(Number.isFinite)) {
      chain = [];
      continue;
    }
    const [x1, y1, x2, y2] = segment;
    const last = chain.at(-1);
    if (last && near(last.x, last.y, x1, y1)) {
      chain.push({ x: x2, y: y2 });
    } else {
      chain = [
        { x: x1, y: y1 },
        { x: x2, y: y2 },
      ];
    }
    close();
  }
  return loops;
}

export type FabLoopsBySide = { TOP?: BoardOutlinePoint[][]; BOTTOM?: BoardOutlinePoint[][] };

const FAB_FEATURES = /(?:^|\/)steps\/([^/]+)\/layers\/(f|b)\.fab\/features$/i;

/** KiCad's F.Fab and B.Fab outlines per step (lower-cased) and side. */
export function collectFabLoops(
  entries: readonly ArchiveEntry[],
  mainStep?: string,
  jobUnit: OdbJobUnit = "INCH",
  report: ReaderReport = () => {},
): Map<string, FabLoopsBySide> {
  const out = new Map<string, FabLoopsBySide>();
  for (const entry of entries) {
    const m = FAB_FEATURES.exec(entry.path);
    if (!m) continue;
    if (mainStep !== undefined && m[1].toLowerCase() !== mainStep.toLowerCase()) continue;
    const text = entryText(entry);
    const step = m[1].toLowerCase();
    const bySide = out.get(step) ?? {};
    const f = inchOrMmFactor(text, jobUnit, (word) => report(unknownUnitMessage(entry.path, word), "UNITS_UNKNOWN"));
    let dropped = 0;
    bySide[m[2].toLowerCase() === "f" ? "TOP" : "BOTTOM"] = chainFabLoops(text, f, () => dropped++);
    if (dropped > 0) report(`${dropped.toLocaleString()} fabrication loop(s) of ${entry.path} were dropped: not finite numbers within 1 km (1,000,000 mm).`);
    out.set(step, bySide);
  }
  return out;
}
