import { describe, expect, it } from "vitest";

import {
  componentFill,
  computeHeatmapStats,
  effectiveBounds,
  formatLegendValue,
  heatColor,
  NO_OVERRIDE,
  NO_VALUE_FILL,
  parseLegendRange,
} from "./heatmap";
import { makeComponent } from "./testComponents";

describe("heat colour", () => {
  it.each([
    { value: 0, min: 0, max: 1, colour: "hsla(220, 90%, 55%, 0.95)" },
    { value: 0.5, min: 0, max: 1, colour: "hsla(110, 90%, 55%, 0.95)" },
    { value: 1, min: 0, max: 1, colour: "hsla(0, 90%, 55%, 0.95)" },
    { value: -5, min: 0, max: 1, colour: "hsla(220, 90%, 55%, 0.95)" },
    { value: 5, min: 0, max: 1, colour: "hsla(0, 90%, 55%, 0.95)" },
    { value: 2, min: 2, max: 2, colour: "hsla(88, 90%, 55%, 0.95)" },
    { value: NaN, min: 0, max: 1, colour: NO_VALUE_FILL },
  ])("$value in $min..$max is $colour", ({ value, min, max, colour }) => {
    expect(heatColor(value, min, max)).toBe(colour);
  });

  it.each([
    [1.23, "1.230"],
    [0.0123 * 100, "1.230"],
    [NaN, "-"],
    [Infinity, "-"],
  ])("formats %d as %s", (value, text) => {
    expect(formatLegendValue(value)).toBe(text);
  });
});

describe("heat-map statistics", () => {
  const list = [
    makeComponent("A", { powerDissipationW: 2 }, { lengthMm: 2, widthMm: 5 }),
    makeComponent("B", { powerDissipationW: -1, side: "BOTTOM" }, { lengthMm: 1, widthMm: 1 }),
    makeComponent("C", { powerDissipationW: 100, visible: false }),
    makeComponent("D"),
    // No length or width and zero-area geometry: power but no density.
    makeComponent("E", { powerDissipationW: 0 }, { geometry: [[{ x: 0, y: 0 }, { x: 0, y: 0 }]] }),
    // The width missing: taken from the geometry's extent.
    makeComponent("F", { powerDissipationW: 4 }, { lengthMm: 2, geometry: [[{ x: 0, y: 0 }, { x: 3, y: 0 }, { x: 3, y: 4 }]] }),
  ];

  it("counts shown components with a finite power, zero and negative included", () => {
    const s = computeHeatmapStats(list, "all");
    expect([...s.powerByRefDes]).toEqual([["A", 2], ["B", -1], ["E", 0], ["F", 4]]);
    expect([...s.densityByRefDes]).toEqual([["A", 0.2], ["B", -1], ["F", 0.5]]);
    expect([s.powerMin, s.powerMax, s.densityMin, s.densityMax]).toEqual([-1, 4, -1, 0.5]);
  });

  it("follows the side filter and reads 0 for empty maps", () => {
    expect(computeHeatmapStats(list, "bottom").powerCount).toBe(1);
    const none = computeHeatmapStats([makeComponent("X")], "all");
    expect([none.powerCount, none.powerMin, none.powerMax, none.densityMin]).toEqual([0, 0, 0, 0]);
  });

  it("fills by mode, with grey for components without a value", () => {
    const s = computeHeatmapStats(list, "all");
    const ctx = (mode: "side" | "power" | "powerDensity") => ({
      mode,
      stats: s,
      power: effectiveBounds(NO_OVERRIDE, s.powerMin, s.powerMax),
      density: effectiveBounds({ min: 0, max: 0.2 }, s.densityMin, s.densityMax),
    });
    expect(componentFill(list[0], ctx("side"))).toBe("rgba(66, 133, 244, 1)");
    expect(componentFill(list[1], ctx("side"))).toBe("rgba(234, 67, 53, 1)");
    expect(componentFill(list[3], ctx("power"))).toBe(NO_VALUE_FILL);
    expect(componentFill(list[5], ctx("power"))).toBe(heatColor(4, -1, 4));
    // Past the overridden maximum: the end colour.
    expect(componentFill(list[5], ctx("powerDensity"))).toBe("hsla(0, 90%, 55%, 0.95)");
  });
});

describe("typed legend bounds", () => {
  it.each([
    { min: "0.000", max: "5", scale: 1, range: { min: 0, max: 5 } },
    { min: "1.230", max: "2", scale: 100, range: { min: 0.0123, max: 0.02 } },
    { min: "2", max: "2", scale: 1, range: null },
    { min: "3", max: "2", scale: 1, range: null },
    { min: "a", max: "2", scale: 1, range: null },
    { min: "", max: "2", scale: 1, range: null },
  ])("'$min'..'$max' at scale $scale", ({ min, max, scale, range }) => {
    const parsed = parseLegendRange(min, max, scale);
    if (range === null) expect(parsed).toBeNull();
    else {
      expect(parsed!.min).toBeCloseTo(range.min, 12);
      expect(parsed!.max).toBeCloseTo(range.max, 12);
    }
  });
});
