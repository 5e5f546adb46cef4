import { describe, expect, it } from "vitest";
import { computeIdfArcCenter } from "./arc";
import { calculateBoardStats, outlineLoopsToIdfLines } from "./outline";

describe("computeIdfArcCenter", () => {
  it.each([
    // from (0,0) to (2,0)
    [90, 1, 1, Math.SQRT2],
    [-90, 1, -1, Math.SQRT2],
    [270, 1, -1, Math.SQRT2],
    [-270, 1, 1, Math.SQRT2],
    [180, 1, 0, 1],
    [-180, 1, 0, 1],
  ])("places the centre of a %d degree arc", (angle, cx, cy, radius) => {
    const centre = computeIdfArcCenter(0, 0, 2, 0, angle)!;
    expect(centre.cx).toBeCloseTo(cx, 12);
    expect(centre.cy).toBeCloseTo(cy, 12);
    expect(centre.radius).toBeCloseTo(radius, 12);
  });

  it("takes the chord's direction into account", () => {
    const centre = computeIdfArcCenter(0, 0, 0, 2, 90)!;
    expect(centre.cx).toBeCloseTo(-1, 12);
    expect(centre.cy).toBeCloseTo(1, 12);
  });

  it.each([
    ["a straight segment", 0, 2, 0.009],
    ["a full circle", 0, 2, 359.9],
    ["a full negative circle", 0, 2, -360],
    ["coincident end points", 0, 0.0005, 90],
    ["an angle that is not a number", 0, 2, Number.NaN],
  ])("gives no centre for %s", (_name, x1, x2, angle) => {
    expect(computeIdfArcCenter(x1, 0, x2, 0, angle)).toBeUndefined();
  });
});

describe("outline helpers", () => {
  it("measures the extent of every loop", () => {
    const loops = [
      [{ x: -1, y: 2 }, { x: 4, y: 5 }],
      [{ x: 10, y: -3 }],
    ];
    expect(calculateBoardStats(loops, 1.6)).toEqual({ width: 11, height: 8, thickness: 1.6 });
    expect(calculateBoardStats([], 0)).toEqual({ width: 0, height: 0, thickness: 0 });
  });

  it("writes loops labelled by their position, with a missing angle as 0", () => {
    const loops = [[{ x: 1, y: 2, id: 7, angle: 90 }], [{ x: -0.5, y: 3.25, id: 3 }]];
    expect(outlineLoopsToIdfLines(loops)).toEqual(["0 1.000000 2.000000 90.000000", "1 -0.500000 3.250000 0.000000"]);
  });
});
