// Colour modes of the 2D view: by side, by power and by power density, with the statistics the
// heat-map legend shows. Pure.
import { isTopBoardSide } from "@/project/placement";
import { boundsSize, loopBounds } from "@/project/geometry/loops";
import { instancePowerW } from "@/project/power";
import type { ResolvedComponent } from "@/project/types";

import type { ViewSideFilter } from "../../../project/viewTypes";
import { isShownInView } from "./footprints";

export type ColorMode = "side" | "power" | "powerDensity";

export const TOP_SIDE_COLOR = "#4285f4";
export const BOTTOM_SIDE_COLOR = "#ea4335";
export const SELECTED_COLOR = "#fbbf24";
export const TOP_SIDE_FILL = "rgba(66, 133, 244, 1)";
export const BOTTOM_SIDE_FILL = "rgba(234, 67, 53, 1)";
export const NO_VALUE_FILL = "rgba(148, 163, 184, 0.9)";

export interface HeatmapStats {
  powerByRefDes: Map<string, number>;
  densityByRefDes: Map<string, number>;
  powerCount: number;
  densityCount: number;
  powerMin: number;
  powerMax: number;
  densityMin: number;
  densityMax: number;
}

export interface LegendRangeOverride {
  min: number | null;
  max: number | null;
}

export const NO_OVERRIDE: LegendRangeOverride = { min: null, max: null };

/** Length and width for the density: the part's own when finite, else the geometry's extent. */
export function densityFootprintSize(part: ResolvedComponent["part"]): { length: number; width: number } {
  const length = part.lengthMm as number;
  const width = part.widthMm as number;
  if (Number.isFinite(length) && Number.isFinite(width)) return { length, width };
  if (!part.geometry || part.geometry.length === 0) return { length, width };
  const size = boundsSize(loopBounds(part.geometry));
  return {
    length: Number.isFinite(length) ? length : size.width,
    width: Number.isFinite(width) ? width : size.height,
  };
}

export function computeHeatmapStats(components: readonly ResolvedComponent[], sideFilter: ViewSideFilter): HeatmapStats {
  const powerByRefDes = new Map<string, number>();
  const densityByRefDes = new Map<string, number>();
  let powerMin = Infinity;
  let powerMax = -Infinity;
  let densityMin = Infinity;
  let densityMax = -Infinity;
  for (const c of components) {
    if (!isShownInView(c, sideFilter)) continue;
    const power = instancePowerW(c.instance, c.part);
    if (power === undefined) continue;
    powerByRefDes.set(c.instance.refDes, power);
    powerMin = Math.min(powerMin, power);
    powerMax = Math.max(powerMax, power);
    const { length, width } = densityFootprintSize(c.part);
    const area = length * width;
    if (Number.isFinite(length) && Number.isFinite(width) && area > 1e-9) {
      const density = power / area;
      densityByRefDes.set(c.instance.refDes, density);
      densityMin = Math.min(densityMin, density);
      densityMax = Math.max(densityMax, density);
    }
  }
  return {
    powerByRefDes,
    densityByRefDes,
    powerCount: powerByRefDes.size,
    densityCount: densityByRefDes.size,
    powerMin: powerByRefDes.size ? powerMin : 0,
    powerMax: powerByRefDes.size ? powerMax : 0,
    densityMin: densityByRefDes.size ? densityMin : 0,
    densityMax: densityByRefDes.size ? densityMax : 0,
  };
}

/** Blue at the minimum, green halfway, red at the maximum; hue 88 when the bounds are equal. */
export function heatColor(value: number, min: number, max: number): string {
  if (!Number.isFinite(value)) return NO_VALUE_FILL;
  const r = max > min ? Math.min(1, Math.max(0, (value - min) / (max - min))) : 0.6;
  return `hsla(${220 - 220 * r}, 90%, 55%, 0.95)`;
}

export function formatLegendValue(value: number): string {
  return Number.isFinite(value) ? value.toFixed(3) : "-";
}

export interface EffectiveBounds {
  min: number;
  max: number;
}

export function effectiveBounds(override: LegendRangeOverride, min: number, max: number): EffectiveBounds {
  return { min: override.min ?? min, max: override.max ?? max };
}

export interface FillContext {
  mode: ColorMode;
  stats: HeatmapStats;
  power: EffectiveBounds;
  density: EffectiveBounds;
}

/** The fill of one component before the selection highlight. */
export function componentFill(c: ResolvedComponent, ctx: FillContext): string {
  if (ctx.mode === "side") return isTopBoardSide(c.instance.side) ? TOP_SIDE_FILL : BOTTOM_SIDE_FILL;
  const byPower = ctx.mode === "power";
  const value = (byPower ? ctx.stats.powerByRefDes : ctx.stats.densityByRefDes).get(c.instance.refDes);
  if (value === undefined) return NO_VALUE_FILL;
  const bounds = byPower ? ctx.power : ctx.density;
  return heatColor(value, bounds.min, bounds.max);
}

export interface LegendScale {
  label: string;
  unit: string;
  displayScale: number;
}

export const LEGEND_SCALES: Record<Exclude<ColorMode, "side">, LegendScale> = {
  power: { label: "Power", unit: "W", displayScale: 1 },
  // 1 W/mm² is 100 W/cm².
  powerDensity: { label: "Power Density", unit: "W/cm^2", displayScale: 100 },
};

/** Reads the two typed bounds; null when either is not a number or max is not above min. */
export function parseLegendRange(minText: string, maxText: string, displayScale: number): { min: number; max: number } | null {
  const min = Number(minText.trim() === "" ? NaN : minText);
  const max = Number(maxText.trim() === "" ? NaN : maxText);
  if (!Number.isFinite(min) || !Number.isFinite(max) || max <= min) return null;
  return { min: min / displayScale, max: max / displayScale };
}
