// Polygons of the surface contours of an ODB++ features text, read by the import's outline
// reader. Only texts with contour records give polygons: for a text without them that reader
// falls back to a point list built from every line, which would turn pads and lines into area.
import { parseOutlineText } from "@/import/odb/readers/contours";

import type { MapPoint } from "./raster";

const CONTOUR_RECORD = /^\s*OB\s/im;

export function readSurfaceContours(text: string): MapPoint[][] {
  if (!CONTOUR_RECORD.test(text)) return [];
  return parseOutlineText(text).map((loop) => loop.map((p) => ({ x: p.x, y: p.y })));
}
