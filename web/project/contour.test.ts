import { describe, expect, it } from "vitest";
import { computeIdfArcCenter, resolveContourSegment } from "./contour";

describe("arc centre from the sweep angle", () => {
  it.each([
    { from: [0, 0], to: [1, 1], angle: 90, center: [0, 1], radius: 1 },
    { from: [0, 0], to: [1, 1], angle: -90, center: [1, 0], radius: 1 },
    { from: [0, 0], to: [2, 0], angle: 270, center: [1, -1], radius: Math.SQRT2 },
    { from: [0, 0], to: [2, 0], angle: 90, center: [1, 1], radius: Math.SQRT2 },
    { from: [0, 0], to: [2, 0], angle: -90, center: [1, -1], radius: Math.SQRT2 },
    { from: [0, 0], to: [2, 0], angle: -270, center: [1, 1], radius: Math.SQRT2 },
    { from: [0, 0], to: [2, 0], angle: 180, center: [1, 0], radius: 1 },
    { from: [0, 0], to: [2, 0], angle: -180, center: [1, 0], radius: 1 },
    // The chord's direction turns the centre with it.
    { from: [0, 0], to: [0, 2], angle: 90, center: [-1, 1], radius: Math.SQRT2 },
  ])("$angle° from $from to $to turns about $center", ({ from, to, angle, center, radius }) => {
    const arc = computeIdfArcCenter(from[0], from[1], to[0], to[1], angle);
    expect(arc).toBeDefined();
    expect(arc!.cx).toBeCloseTo(center[0], 12);
    expect(arc!.cy).toBeCloseTo(center[1], 12);
    expect(arc!.radius).toBeCloseTo(radius, 12);
  });

  it.each([
    ["a straight angle", [0, 0, 1, 1, 0.005]],
    ["a straight angle just below 0.01", [0, 0, 2, 0, 0.009]],
    ["a full circle", [0, 0, 1, 1, 359.9]],
    ["a full negative circle", [0, 0, 2, 0, -360]],
    ["a chord below 0.001", [0, 0, 0.0009, 0, 90]],
    ["coincident end points", [0, 0, 0.0005, 0, 90]],
    ["an angle that is not a number", [0, 0, 2, 0, Number.NaN]],
  ])("has no centre for %s", (_name, args) => {
    expect(computeIdfArcCenter(...(args as [number, number, number, number, number]))).toBeUndefined();
  });
});

describe("segment kinds", () => {
  const origin = { x: 0, y: 0 };
  it.each([
    { angle: undefined, kind: "line" },
    { angle: 0.005, kind: "line" },
    { angle: 0.01, kind: "arc" },
    { angle: 359.8, kind: "arc" },
    { angle: 359.95, kind: "circle" },
    { angle: 360, kind: "circle" },
    { angle: -360, kind: "circle" },
  ])("a point with angle $angle is reached by a $kind", ({ angle, kind }) => {
    expect(resolveContourSegment(origin, { x: 1, y: 0, angle }).kind).toBe(kind);
  });

  it("closes a full circle about the previous point", () => {
    expect(resolveContourSegment({ x: 5, y: 5 }, { x: 6, y: 5, angle: 360 })).toEqual({
      kind: "circle",
      centerX: 5,
      centerY: 5,
      radius: 1,
    });
  });

  it("prefers a stored centre over the computed one", () => {
    const segment = resolveContourSegment(origin, { x: 1, y: 1, angle: 90, arcCenterX: 1, arcCenterY: 0 });
    expect(segment).toMatchObject({ kind: "arc", centerX: 1, centerY: 0, radius: 1, sweepDeg: 90 });
  });

  it("draws an arc on a vanishing chord without a stored centre as a line", () => {
    expect(resolveContourSegment(origin, { x: 0.0005, y: 0, angle: 45 }).kind).toBe("line");
  });
});
