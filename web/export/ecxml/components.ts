// Which components an export writes and where their footprints lie on the board.
import { contourAngle, isFullCircleAngle } from "@/project/contour";
import { getOwn } from "@/project/keyed";
import { footprintPointOnBoard, isTopBoardSide, resolveComponentPlanarSize } from "@/project/placement";
import type { ComponentInstance, GeoPoint, PartDefinition, PcbProject } from "@/project/types";
import { finiteOr } from "@/project/numbers";

export type ExportSideFilter = "both" | "top" | "bottom";

export const SIDE_FILTER_LABELS: Record<ExportSideFilter, string> = {
  both: "Top + Bottom",
  top: "Top Only",
  bottom: "Bottom Only",
};

/** An instance with the part its `partId` names, which may be missing. */
export interface ExportComponent {
  instance: ComponentInstance;
  part: PartDefinition | undefined;
}

/** An axis-aligned rectangle on the board, in millimetres. */
export interface FootprintBounds {
  centerX: number;
  centerY: number;
  width: number;
  height: number;
}

/** Every instance that is not deactivated, in instance order. */
export function collectActiveComponents(project: PcbProject): ExportComponent[] {
  const out: ExportComponent[] = [];
  for (const refDes of Object.keys(project.instances)) {
    const instance = project.instances[refDes];
    if (instance.active === false) continue;
    out.push({ instance, part: getOwn(project.parts, instance.partId) });
  }
  return out;
}

export function filterComponentsBySide(components: readonly ExportComponent[], sideFilter: string | undefined): ExportComponent[] {
  if (sideFilter === "top") return components.filter((c) => isTopBoardSide(c.instance.side));
  if (sideFilter === "bottom") return components.filter((c) => !isTopBoardSide(c.instance.side));
  return [...components];
}

/** A full-circle loop contributes the four points of its extent, any other loop its points. */
export function loopExtentPoints(loop: readonly GeoPoint[]): readonly { x: number; y: number }[] {
  const at = loop.findIndex((p) => isFullCircleAngle(contourAngle(p)));
  if (at > 0) {
    const center = loop[at - 1];
    const r = Math.hypot(loop[at].x - center.x, loop[at].y - center.y);
    if (Number.isFinite(r) && r > 0) {
      return [
        { x: center.x - r, y: center.y },
        { x: center.x + r, y: center.y },
        { x: center.x, y: center.y - r },
        { x: center.x, y: center.y + r },
      ];
    }
  }
  return loop;
}

/**
 * The extent of part-frame points placed at the instance by the placement rule of the views
 * (the project's source format and the instance's side); not-finite coordinates and rotation
 * read as 0.
 */
function placedBounds(
  points: readonly { x: number; y: number }[],
  instance: ComponentInstance,
  sourceFormat: string | undefined,
): FootprintBounds | undefined {
  const placed = { x: finiteOr(instance.x, 0), y: finiteOr(instance.y, 0), rotation: finiteOr(instance.rotation, 0), side: instance.side };
  let minX = Infinity;
  let maxX = -Infinity;
  let minY = Infinity;
  let maxY = -Infinity;
  for (const p of points) {
    const { x, y } = footprintPointOnBoard(placed, p.x, p.y, sourceFormat);
    if (Number.isFinite(x)) {
      minX = Math.min(minX, x);
      maxX = Math.max(maxX, x);
    }
    if (Number.isFinite(y)) {
      minY = Math.min(minY, y);
      maxY = Math.max(maxY, y);
    }
  }
  if (!Number.isFinite(minX) || !Number.isFinite(minY)) return undefined;
  return {
    centerX: (minX + maxX) / 2,
    centerY: (minY + maxY) / 2,
    width: Math.max(0, maxX - minX),
    height: Math.max(0, maxY - minY),
  };
}

/** The footprint of a part's geometry placed at the instance, where the views draw it. */
export function footprintBoundsFromGeometry(
  geometry: readonly (readonly GeoPoint[])[] | undefined,
  instance: ComponentInstance,
  sourceFormat: string | undefined,
): FootprintBounds | undefined {
  const points = (geometry ?? []).filter((loop) => loop.length > 0).flatMap((loop) => loopExtentPoints(loop));
  return points.length === 0 ? undefined : placedBounds(points, instance, sourceFormat);
}

/** The geometry's footprint, else the part's length by width centred on the instance and turned with it. */
export function resolveFootprintBounds(
  instance: ComponentInstance,
  part: PartDefinition | undefined,
  sourceFormat: string | undefined,
): FootprintBounds | undefined {
  if (part?.geometry && part.geometry.length > 0) {
    const bounds = footprintBoundsFromGeometry(part.geometry, instance, sourceFormat);
    if (bounds && bounds.width > 0 && bounds.height > 0) return bounds;
  }
  if (!Number.isFinite(instance.x) || !Number.isFinite(instance.y)) return undefined;
  const { lengthMm: l, widthMm: w } = resolveComponentPlanarSize(part?.lengthMm, part?.widthMm);
  const corners = [{ x: -l / 2, y: -w / 2 }, { x: l / 2, y: -w / 2 }, { x: l / 2, y: w / 2 }, { x: -l / 2, y: w / 2 }];
  return placedBounds(corners, instance, sourceFormat);
}
