// Polygons of the surface records of an ODB++ features text: each OB ... OE contour as its
// points (an OC arc contributes its end point), islands and holes alike.
import { tokenizeLine } from "@/import/archive";

import type { MapPoint } from "./raster";

export function readSurfaceContours(text: string): MapPoint[][] {
  const polygons: MapPoint[][] = [];
  let current: MapPoint[] | null = null;
  for (const raw of text.split(/\r?\n/)) {
    const tokens = tokenizeLine(raw.trim());
    const kind = tokens[0]?.toUpperCase();
    const x = Number(tokens[1]);
    const y = Number(tokens[2]);
    const point = Number.isFinite(x) && Number.isFinite(y) ? { x, y } : null;
    if (kind === "OB") current = point ? [point] : [];
    else if ((kind === "OS" || kind === "OC") && current && point) current.push(point);
    else if (kind === "OE" && current) {
      if (current.length >= 3) polygons.push(current);
      current = null;
    }
  }
  return polygons;
}
