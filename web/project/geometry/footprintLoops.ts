// The loops a part's footprint is made of, in the part's own frame: what the 2D view draws and
// every output places. Pure.
import { resolveComponentPlanarSize } from "@/project/placement";
import type { ResolvedComponent } from "@/project/types";

import type { LoopPoint } from "./loops";

export type FootprintLoops = readonly (readonly LoopPoint[])[];

/** The part's geometry, or its length × width rectangle with the length along local x. */
export function footprintLoopsOf(part: ResolvedComponent["part"]): FootprintLoops {
  if (part.geometry && part.geometry.length > 0) return part.geometry;
  const { lengthMm: l, widthMm: w } = resolveComponentPlanarSize(part.lengthMm, part.widthMm);
  return [[{ x: -l / 2, y: -w / 2 }, { x: l / 2, y: -w / 2 }, { x: l / 2, y: w / 2 }, { x: -l / 2, y: w / 2 }]];
}
