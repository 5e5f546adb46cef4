// Board and footprint loops as three.js shapes: sampling for nesting, nesting of outline loops
// into solids with holes and islands, drilled holes, and a loop's own shape with its arcs. No React.
import { ExtrudeGeometry, Path, Shape, type BufferGeometry } from "three";
import { mergeVertices } from "three/examples/jsm/utils/BufferGeometryUtils.js";

import { computeIdfArcCenter, contourAngle, isStraightAngle } from "@/project/contour";
import { findCircleLoop, type LoopPoint } from "@/project/geometry/loops";
import { pointInPolygon, polygonArea } from "@/project/geometry/polygon";

export interface Point2 {
  x: number;
  y: number;
}

export interface NestedOutlineLoop {
  index: number;
  loop: readonly LoopPoint[];
  sampled: Point2[];
  area: number;
  centroid: Point2;
  parent: number;
  depth: number;
}

const CIRCLE_SAMPLES = 48;

/** Points along the loop for nesting: 48 on a full circle, arcs every 10 degrees or finer. */
export function sampleOutlineLoop(loop: readonly LoopPoint[]): Point2[] {
  if (loop.length === 0) return [];
  const circle = findCircleLoop(loop);
  if (circle) {
    if (!(circle.radius > 0) || !Number.isFinite(circle.radius)) return [];
    return Array.from({ length: CIRCLE_SAMPLES }, (_, k) => {
      const a = (k * 2 * Math.PI) / CIRCLE_SAMPLES;
      return { x: circle.centerX + circle.radius * Math.cos(a), y: circle.centerY + circle.radius * Math.sin(a) };
    });
  }
  const points: Point2[] = [{ x: loop[0].x, y: loop[0].y }];
  for (let i = 1; i < loop.length; i++) {
    const start = loop[i - 1];
    const end = loop[i];
    const angle = contourAngle(end);
    const center = isStraightAngle(angle) ? undefined : computeIdfArcCenter(start.x, start.y, end.x, end.y, angle);
    if (!center) {
      points.push({ x: end.x, y: end.y });
      continue;
    }
    const n = Math.max(4, Math.ceil(Math.abs(angle) / 10));
    const a0 = Math.atan2(start.y - center.cy, start.x - center.cx);
    const sweep = (angle * Math.PI) / 180;
    for (let k = 1; k <= n; k++) {
      const a = a0 + (sweep * k) / n;
      points.push({ x: center.cx + center.radius * Math.cos(a), y: center.cy + center.radius * Math.sin(a) });
    }
  }
  return points;
}

/** Each loop's parent is the smallest larger loop holding its centroid; depth counts ancestors. */
export function nestOutlineLoops(loops: readonly (readonly LoopPoint[])[]): NestedOutlineLoop[] {
  const kept: NestedOutlineLoop[] = [];
  loops.forEach((loop, index) => {
    const sampled = sampleOutlineLoop(loop);
    if (sampled.length < 3) return;
    const area = polygonArea(sampled);
    if (!(area > 0)) return;
    const centroid = {
      x: sampled.reduce((s, p) => s + p.x, 0) / sampled.length,
      y: sampled.reduce((s, p) => s + p.y, 0) / sampled.length,
    };
    kept.push({ index, loop, sampled, area, centroid, parent: -1, depth: 0 });
  });
  kept.forEach((loop, k) => {
    let best = -1;
    kept.forEach((other, m) => {
      if (m === k || !(other.area > loop.area)) return;
      if (!pointInPolygon(loop.centroid.x, loop.centroid.y, other.sampled)) return;
      if (best < 0 || other.area < kept[best].area) best = m;
    });
    loop.parent = best;
  });
  for (const loop of kept) {
    let depth = 0;
    for (let p = loop.parent; p >= 0 && depth <= kept.length; p = kept[p].parent) depth++;
    loop.depth = depth;
  }
  return kept;
}

type PathLike = Path | Shape;

/** Draws the loop into a path: arcs as polylines every 8 degrees or finer, circles as true circles. */
function traceLoop(path: PathLike, loop: readonly LoopPoint[]): void {
  const circle = findCircleLoop(loop);
  if (circle) {
    path.absarc(circle.centerX, circle.centerY, circle.radius, 0, Math.PI * 2, true);
    return;
  }
  let lastX = loop[0].x;
  let lastY = loop[0].y;
  path.moveTo(lastX, lastY);
  const lineTo = (x: number, y: number) => {
    if (Math.hypot(x - lastX, y - lastY) < 1e-6) return;
    path.lineTo(x, y);
    lastX = x;
    lastY = y;
  };
  for (let i = 1; i < loop.length; i++) {
    const start = loop[i - 1];
    const end = loop[i];
    const angle = contourAngle(end);
    if (isStraightAngle(angle)) {
      lineTo(end.x, end.y);
      continue;
    }
    let cx: number;
    let cy: number;
    let radius: number;
    if (typeof end.arcCenterX === "number" && typeof end.arcCenterY === "number") {
      cx = end.arcCenterX;
      cy = end.arcCenterY;
      radius = Math.hypot(start.x - cx, start.y - cy);
    } else {
      const c = computeIdfArcCenter(start.x, start.y, end.x, end.y, angle);
      if (!c) {
        lineTo(end.x, end.y);
        continue;
      }
      cx = c.cx;
      cy = c.cy;
      radius = c.radius;
    }
    if (!(radius > 0) || !Number.isFinite(radius)) {
      lineTo(end.x, end.y);
      continue;
    }
    const a0 = Math.atan2(start.y - cy, start.x - cx);
    let sweep = Math.atan2(end.y - cy, end.x - cx) - a0;
    if (angle >= 0) while (sweep <= 0) sweep += 2 * Math.PI;
    else while (sweep >= 0) sweep -= 2 * Math.PI;
    const n = Math.max(2, Math.ceil(Math.abs(angle) / 8));
    for (let k = 1; k <= n; k++) {
      const a = a0 + (sweep * k) / n;
      lineTo(cx + radius * Math.cos(a), cy + radius * Math.sin(a));
    }
    lineTo(end.x, end.y);
  }
}

export function loopToShape(loop: readonly LoopPoint[]): Shape {
  const shape = new Shape();
  if (loop.length > 0) {
    traceLoop(shape, loop);
    shape.closePath();
  }
  return shape;
}

export function loopToPath(loop: readonly LoopPoint[]): Path {
  const path = new Path();
  if (loop.length > 0) {
    traceLoop(path, loop);
    path.closePath();
  }
  return path;
}

/** The board's solids: even-depth loops, with their odd-depth children and the drilled holes cut out. */
export function buildBoardShapes(
  outline: readonly (readonly LoopPoint[])[],
  holes: readonly { x: number; y: number; dia: number }[],
): Shape[] {
  const nested = nestOutlineLoops(outline);
  const shapeByLoop = new Map<number, Shape>();
  nested.forEach((loop, k) => {
    if (loop.depth % 2 === 0) shapeByLoop.set(k, loopToShape(loop.loop));
  });
  nested.forEach((loop) => {
    if (loop.depth % 2 === 1) shapeByLoop.get(loop.parent)?.holes.push(loopToPath(loop.loop));
  });
  for (const hole of holes) {
    let best = -1;
    nested.forEach((loop, k) => {
      if (loop.depth % 2 !== 0 || !pointInPolygon(hole.x, hole.y, loop.sampled)) return;
      if (best < 0 || loop.area < nested[best].area) best = k;
    });
    const shape = shapeByLoop.get(best);
    if (!shape || !(hole.dia > 0)) continue;
    const path = new Path();
    path.absarc(hole.x, hole.y, hole.dia / 2, 0, Math.PI * 2, true);
    shape.holes.push(path);
  }
  return [...shapeByLoop.values()];
}

/** A footprint: the first loop, every further loop cut out of it. */
export function buildFootprintShape(loops: readonly (readonly LoopPoint[])[]): Shape {
  const shape = loopToShape(loops[0] ?? []);
  for (const loop of loops.slice(1)) {
    if (loop.length > 0) shape.holes.push(loopToPath(loop));
  }
  return shape;
}

export const DEFAULT_BOX_LOOP: LoopPoint[] = [
  { x: -1, y: -1 },
  { x: 1, y: -1 },
  { x: 1, y: 1 },
  { x: -1, y: 1 },
];

/**
 * The shape extruded to `depth` without bevel, each corner a triangle shares with its neighbours
 * (same position, normal and uv) stored once: ExtrudeGeometry writes three corners per triangle,
 * and software GL shades every corner it is given, which is most of a frame on a big board.
 */
export function extrudeShape(shape: Shape, depth: number): BufferGeometry {
  const triangles = new ExtrudeGeometry(shape, { depth, bevelEnabled: false });
  const indexed = mergeVertices(triangles);
  triangles.dispose();
  return indexed;
}
