import { describe, expect, it } from "vitest";

import { convexHull, pointInPolygon, polygonArea, polygonSignedArea, type PlanarPoint } from "./polygon";

const pts = (...xy: number[][]): PlanarPoint[] => xy.map(([x, y]) => ({ x, y }));
const ccwSquare = pts([0, 0], [4, 0], [4, 4], [0, 4]);
// A U: the notch from the top reaches down to y = 1 between x = 1 and x = 3.
const notched = pts([0, 0], [4, 0], [4, 4], [3, 4], [3, 1], [1, 1], [1, 4], [0, 4]);

describe("polygon area", () => {
  it.each<[string, PlanarPoint[], number]>([
    ["a counter-clockwise square", ccwSquare, 16],
    ["a clockwise square", [...ccwSquare].reverse(), -16],
    ["a square closed on its first point", [...ccwSquare, { x: 0, y: 0 }], 16],
    ["a notched square", notched, 10],
    // Layout coordinates lie far from the origin; the shoelace still gives the area's sign.
    ["a small triangle far out", pts([1000.01, 500], [1000.02, 500], [1000.01, 500.01]), 0.00005],
    ["points on one line", pts([0, 0], [1, 1], [3, 3]), 0],
    ["two points", pts([0, 0], [1, 1]), 0],
    ["no points", [], 0],
  ])("%s", (_name, points, area) => {
    expect(polygonSignedArea(points)).toBeCloseTo(area, 9);
    expect(Math.sign(polygonSignedArea(points))).toBe(Math.sign(area));
    expect(polygonArea(points)).toBeCloseTo(Math.abs(area), 9);
  });
});

describe("point in polygon", () => {
  it.each<[string, PlanarPoint[], [number, number], boolean]>([
    ["inside a square", ccwSquare, [2, 2], true],
    ["inside a clockwise square", [...ccwSquare].reverse(), [2, 2], true],
    ["left of a square", ccwSquare, [-1, 2], false],
    ["right of a square", ccwSquare, [5, 2], false],
    ["above a square", ccwSquare, [2, 5], false],
    ["in the notch of a U", notched, [2, 3], false],
    ["in an arm of a U", notched, [0.5, 3], true],
    ["below the notch of a U", notched, [2, 0.5], true],
    // The ray at the height of the notch's floor passes two corners; each counts once.
    ["level with the notch's floor, right of it", notched, [3.5, 1], true],
    ["in a triangle, level with its apex", pts([0, 0], [4, 2], [0, 4]), [1, 2], true],
    ["beside a triangle, level with its apex", pts([0, 0], [4, 2], [0, 4]), [5, 2], false],
    ["in no polygon", [], [0, 0], false],
  ])("%s", (_name, polygon, [x, y], inside) => {
    expect(pointInPolygon(x, y, polygon)).toBe(inside);
  });
});

describe("convex hull", () => {
  it.each<[string, PlanarPoint[], number[][]]>([
    ["a square with a point inside and one on an edge", pts([2, 2], [4, 4], [0, 4], [4, 0], [2, 0], [0, 0]), [[0, 0], [4, 0], [4, 4], [0, 4]]],
    ["the U, its notch closed", notched, [[0, 0], [4, 0], [4, 4], [0, 4]]],
    ["repeated points", pts([0, 0], [1, 0], [0, 0], [0, 1], [1, 0]), [[0, 0], [1, 0], [0, 1]]],
    ["points on one line, by its two ends", pts([2, 2], [0, 0], [1, 1]), [[0, 0], [2, 2]]],
    ["two points, sorted", pts([1, 0], [0, 5]), [[0, 5], [1, 0]]],
    ["no points", [], []],
  ])("of %s", (_name, points, hull) => {
    expect(convexHull(points).map((p) => [p.x, p.y])).toEqual(hull);
  });

  it("gives the points' own objects and leaves the list as it was", () => {
    const points = [{ x: 1, y: 1, id: "c" }, { x: 0, y: 0, id: "a" }, { x: 2, y: 0, id: "b" }];
    const before = [...points];
    expect(convexHull(points).map((p) => p.id)).toEqual(["a", "b", "c"]);
    expect(convexHull(points)[0]).toBe(points[1]);
    expect(points).toEqual(before);
  });
});
