// The project record of an ODB++ preview: parts keyed "<partNumber>::<package>", instances by
// reference designator, and the board with its outline, holes, thickness and stack-up.
import { createDefaultPartThermal, createEmptyPcbProject } from "@/project/create";
import { getOwn } from "@/project/keyed";
import type { GeoPoint, PartDefinition, PcbProject } from "@/project/types";
import { buildDefaultStackup } from "@/project/stackup";
import type { OdbPreviewComponent, OdbPreviewResult } from "../domain/diagnostics";
import { boundsOf } from "../readers/bounds";
import { isPositiveNumber } from "@/project/numbers";

export function odbPartKey(c: Pick<OdbPreviewComponent, "partNumber" | "packageType" | "refDes">): string {
  return `${c.partNumber}::${c.packageType || c.refDes}`;
}

export function buildProjectFromOdbPreview(result: OdbPreviewResult, sourceUnit?: "INCH" | "MM"): PcbProject {
  const project = createEmptyPcbProject();
  project.metadata.sourceFormat = "odb";
  if (sourceUnit) project.metadata.units = sourceUnit;
  // The exports read the job from this step again, never choosing one of their own.
  if (result.debug?.sourceStep) project.metadata.odbStep = result.debug.sourceStep;
  // The heights each part's components state, by reference designator.
  const stated = new Map<string, Map<string, number>>();
  for (const c of result.components) {
    const key = c.refDes || c.partNumber;
    if (!key) continue;
    const partId = odbPartKey(c);
    project.instances[key] = {
      refDes: key,
      partId,
      x: c.x,
      y: c.y,
      rotation: c.rotation,
      side: c.side,
      active: true,
      visible: true,
    };
    if (isPositiveNumber(c.height)) {
      const heights = stated.get(partId) ?? new Map<string, number>();
      stated.set(partId, heights.set(key, c.height));
    }
    const part = getOwn(project.parts, partId);
    if (!part) {
      const created: PartDefinition = {
        partNumber: c.partNumber,
        packageType: c.packageType || c.partNumber,
        materialName: "Typical Plastic Package",
        thermal: createDefaultPartThermal(),
      };
      if (c.description) created.description = c.description;
      if (c.footprint !== null && c.footprint !== undefined) created.footprint = c.footprint;
      if (c.height !== undefined) created.heightMm = c.height;
      if (c.sizeX !== undefined) created.lengthMm = c.sizeX;
      if (c.sizeY !== undefined) created.widthMm = c.sizeY;
      if (c.geometry && c.geometry.length > 0) created.geometry = c.geometry as GeoPoint[][];
      project.parts[partId] = created;
      continue;
    }
    if (!isPositiveNumber(part.heightMm) && isPositiveNumber(c.height)) part.heightMm = c.height;
    if (!isPositiveNumber(part.lengthMm) && isPositiveNumber(c.sizeX)) part.lengthMm = c.sizeX;
    if (!isPositiveNumber(part.widthMm) && isPositiveNumber(c.sizeY)) part.widthMm = c.sizeY;
    if (!part.geometry && c.geometry && c.geometry.length > 0) part.geometry = c.geometry as GeoPoint[][];
  }
  keepDifferingHeights(project, stated);
  const thickness = result.pcbStats?.thickness ?? 0;
  project.board = {
    outlineLoops: result.boardOutline,
    drilledHoles: result.drilledHoles ?? [],
    thicknessMm: thickness,
    stats: { width: result.pcbStats?.width ?? 0, height: result.pcbStats?.height ?? 0 },
    sections: [],
    stackup: result.stackup && result.stackup.layers.length > 0 ? result.stackup : buildDefaultStackup(thickness),
  };
  return project;
}

/**
 * Where the components of one part state different heights, each that states one keeps it on
 * its instance; the part keeps the first one's as the default for the others. Parts whose
 * components agree stay as they were, their height the part's alone.
 */
function keepDifferingHeights(project: PcbProject, stated: ReadonlyMap<string, ReadonlyMap<string, number>>): void {
  for (const heights of stated.values()) {
    const values = [...heights.values()];
    if (values.every((h) => h === values[0])) continue;
    for (const [refDes, height] of heights) {
      const instance = getOwn(project.instances, refDes);
      if (instance) instance.heightMm = height;
    }
  }
}

/** Parts without geometry get one from the first component with sizes: a circle or a box. */
export function fillPartShapesFromSizes(project: PcbProject, components: readonly OdbPreviewComponent[]): void {
  for (const c of components) {
    const instance = getOwn(project.instances, c.refDes);
    const part = instance ? getOwn(project.parts, instance.partId) : undefined;
    if (!part) continue;
    if (c.geometry && c.geometry.length > 0) {
      if (!part.geometry) part.geometry = c.geometry as GeoPoint[][];
      continue;
    }
    if (part.geometry || !isPositiveNumber(c.sizeX) || !isPositiveNumber(c.sizeY)) continue;
    if ((c.shapeHint ?? "").toLowerCase() === "circle" && Math.abs(c.sizeX - c.sizeY) < 0.4) {
      part.geometry = [[{ x: 0, y: 0 }, { x: Math.max(c.sizeX, c.sizeY) / 2, y: 0, angle: 360 }]];
    } else {
      const hx = c.sizeX / 2;
      const hy = c.sizeY / 2;
      part.geometry = [[{ x: -hx, y: -hy }, { x: hx, y: -hy }, { x: hx, y: hy }, { x: -hx, y: hy }]];
    }
  }
}

/** The spread of the component positions, for a board whose outline gave no size; null when it is not finite. */
export function componentSpreadStats(components: readonly OdbPreviewComponent[]): { width: number; height: number } | null {
  const b = boundsOf(components);
  if (!b) return null;
  // Positions are finite, but two near the largest double, of opposite signs, are not a finite span apart.
  const width = b.maxX - b.minX;
  const height = b.maxY - b.minY;
  if (!Number.isFinite(width) || !Number.isFinite(height)) return null;
  return { width: width || 100, height: height || 100 };
}
