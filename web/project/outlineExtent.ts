// The extent of outline loops (a board's or a part's), counting the whole of every full circle
// and the bulge of every arc, not only the points that end them.
import { resolveContourSegment, type ContourPoint } from "@/project/contour";

export interface BoardExtent {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

const TAU = 2 * Math.PI;

function turn(angle: number): number {
  const t = angle % TAU;
  return t < 0 ? t + TAU : t;
}

function finitePoint(p: { x: number; y: number }): boolean {
  return Number.isFinite(p.x) && Number.isFinite(p.y);
}

export function boardOutlineExtent(loops: readonly (readonly ContourPoint[])[]): BoardExtent | undefined {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  const add = (x: number, y: number) => {
    if (!Number.isFinite(x) || !Number.isFinite(y)) return;
    minX = Math.min(minX, x);
    maxX = Math.max(maxX, x);
    minY = Math.min(minY, y);
    maxY = Math.max(maxY, y);
  };
  for (const loop of loops) {
    for (let i = 0; i < loop.length; i++) {
      const point = loop[i];
      if (!finitePoint(point)) continue;
      add(point.x, point.y);
      if (i === 0 || !finitePoint(loop[i - 1])) continue;
      const previous = loop[i - 1];
      const segment = resolveContourSegment(previous, point);
      if (segment.kind === "line") continue;
      const { centerX, centerY, radius } = segment;
      if (!(radius > 0)) continue;
      if (segment.kind === "circle") {
        add(centerX - radius, centerY);
        add(centerX + radius, centerY);
        add(centerX, centerY - radius);
        add(centerX, centerY + radius);
        continue;
      }
      // The axis points the arc passes on its way from the previous point.
      const start = Math.atan2(previous.y - centerY, previous.x - centerX);
      const sweep = (Math.abs(segment.sweepDeg) * Math.PI) / 180;
      for (let k = 0; k < 4; k++) {
        const axis = (k * Math.PI) / 2;
        const along = segment.sweepDeg > 0 ? turn(axis - start) : turn(start - axis);
        if (along <= sweep) add(centerX + radius * Math.cos(axis), centerY + radius * Math.sin(axis));
      }
    }
  }
  if (!Number.isFinite(minX)) return undefined;
  return { minX, minY, maxX, maxY };
}
