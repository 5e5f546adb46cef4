import { describe, expect, it } from "vitest";

import { findCircleLoop, isArcOnlyLoop, loopBounds, loopContainsPoint, signedLoopArea } from "./loops";
import { pointInPolygon } from "./polygon";

const square = [
  { x: 0, y: 0 },
  { x: 10, y: 0 },
  { x: 10, y: 10 },
  { x: 0, y: 10 },
];
// Centre (5, 5), radius 5, drawn by a full-circle point.
const circle = [{ x: 5, y: 5 }, { x: 10, y: 5, angle: 360 }];
// Two half circles: (0,0) to (10,0) and back, radius 5 about (5, 0).
const disc = [{ x: 0, y: 0 }, { x: 10, y: 0, angle: 180 }, { x: 0, y: 0, angle: 180 }];

describe("full circles", () => {
  it.each([
    { name: "a 360° point after the first", loop: circle, expected: { centerX: 5, centerY: 5, radius: 5 } },
    { name: "a -359.9° point", loop: [{ x: 1, y: 1 }, { x: 1, y: 3, angle: -359.9 }], expected: { centerX: 1, centerY: 1, radius: 2 } },
    { name: "a full-circle angle on the first point only", loop: [{ x: 1, y: 1, angle: 360 }, { x: 2, y: 2 }], expected: null },
    { name: "359.8°", loop: [{ x: 1, y: 1 }, { x: 2, y: 2, angle: 359.8 }], expected: null },
  ])("$name", ({ loop, expected }) => {
    expect(findCircleLoop(loop)).toEqual(expected);
  });
});

describe("loop bounds", () => {
  it.each([
    { name: "straight loop", loops: [square], box: [0, 0, 10, 10] },
    { name: "full circle", loops: [circle], box: [0, 0, 10, 10] },
    // Every arc adds its whole circle's box, also the half that is not drawn.
    { name: "arcs add their whole circle", loops: [disc], box: [0, -5, 10, 5] },
    {
      name: "an explicit centre sets the radius from the start point",
      loops: [[{ x: 0, y: 0 }, { x: 4, y: 0, angle: 90, arcCenterX: 2, arcCenterY: 0 }]],
      box: [0, -2, 4, 2],
    },
  ])("$name", ({ loops, box }) => {
    const b = loopBounds(loops);
    expect([b.minX, b.minY, b.maxX, b.maxY].map((v) => Math.round(v * 1e9) / 1e9)).toEqual(box);
  });

  it("stays infinite without points", () => {
    expect(loopBounds([[], []])).toEqual({ minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity });
  });
});

describe("containment", () => {
  it.each([
    { name: "inside a square", loop: square, p: [5, 5], inside: true },
    { name: "outside a square", loop: square, p: [11, 5], inside: false },
    { name: "inside a circle", loop: circle, p: [8, 8], inside: true },
    { name: "outside a circle, inside its box", loop: circle, p: [9.5, 9.5], inside: false },
    // An arc-only loop is tested against its bounds box.
    { name: "arc-only loop by its box", loop: disc, p: [9.5, 4.5], inside: true },
    { name: "empty loop", loop: [], p: [0, 0], inside: false },
  ])("$name", ({ loop, p, inside }) => {
    expect(loopContainsPoint(loop, p[0], p[1])).toBe(inside);
  });

  it("tells arc-only loops apart", () => {
    expect(isArcOnlyLoop(disc)).toBe(true);
    expect(isArcOnlyLoop(circle)).toBe(true);
    expect(isArcOnlyLoop(square)).toBe(false);
    expect(isArcOnlyLoop([{ x: 0, y: 0 }, { x: 1, y: 0, angle: 90 }, { x: 0, y: 1 }])).toBe(false);
  });

  it("takes arcs as chords in the polygon test", () => {
    const bulge = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10 }, { x: 0, y: 10, angle: 180 }];
    expect(pointInPolygon(5, 12, bulge)).toBe(false);
    expect(pointInPolygon(5, 9, bulge)).toBe(true);
  });
});

describe("loop area", () => {
  type L = { x: number; y: number; angle?: number }[];
  const closed: L = [...square, { x: 0, y: 0 }];
  // The square's right side bulges out to a half circle of radius 5.
  const bulged: L = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10, angle: 180 }, { x: 0, y: 10 }, { x: 0, y: 0 }];
  it.each<[string, L, number]>([
    ["a counter-clockwise square", closed, 100],
    ["a clockwise square", [...closed].reverse(), -100],
    ["an open square", square, 100],
    ["a square with a half circle bulging out", bulged, 100 + (25 * Math.PI) / 2],
    ["the same, clockwise", [{ x: 0, y: 0 }, { x: 0, y: 10 }, { x: 10, y: 10 }, { x: 10, y: 0, angle: -180 }, { x: 0, y: 0 }], -(100 + (25 * Math.PI) / 2)],
    ["a square with a half circle cut in", [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10, angle: -180 }, { x: 0, y: 10 }, { x: 0, y: 0 }], 100 - (25 * Math.PI) / 2],
    ["a counter-clockwise circle", circle, 25 * Math.PI],
    ["a clockwise circle", [{ x: 5, y: 5 }, { x: 10, y: 5, angle: -360 }], -25 * Math.PI],
    ["a circle of two half arcs", disc, 25 * Math.PI],
  ])("measures %s", (_name, loop, area) => {
    expect(signedLoopArea(loop)).toBeCloseTo(area, 10);
  });
});
