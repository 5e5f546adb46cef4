import { describe, expect, it } from "vitest";

import { dropRepeatedLoopPoints, dropRepeatedPointsOfLoops } from "./loopPoints";

type P = { x: number; y: number; angle?: number };
const xy = (loop: readonly P[]) => loop.map((p) => (p.angle ? [p.x, p.y, p.angle] : [p.x, p.y]));

describe("repeated loop points", () => {
  it.each<{ name: string; loop: P[]; kept: number[][] }>([
    {
      name: "KiCad's repeated first point and closing point",
      loop: [{ x: 0, y: 0 }, { x: 0, y: 0 }, { x: 2, y: 0 }, { x: 2, y: 1 }, { x: 0, y: 1 }, { x: 0, y: 0 }],
      kept: [[0, 0], [2, 0], [2, 1], [0, 1]],
    },
    {
      name: "a repeated middle point, 0.5 µm off",
      loop: [{ x: 0, y: 0 }, { x: 2, y: 0 }, { x: 2.0000005, y: 0 }, { x: 2, y: 1 }, { x: 0, y: 1 }],
      kept: [[0, 0], [2, 0], [2, 1], [0, 1]],
    },
    {
      name: "points 1 µm apart, which are two",
      loop: [{ x: 0, y: 0 }, { x: 0.001, y: 0 }, { x: 0.001, y: 1 }],
      kept: [[0, 0], [0.001, 0], [0.001, 1]],
    },
    {
      name: "a full circle whose rim point lies on its centre's neighbour",
      loop: [{ x: 0, y: 0 }, { x: 5, y: 5 }, { x: 5, y: 5, angle: 360 }],
      kept: [[0, 0], [5, 5], [5, 5, 360]],
    },
    {
      name: "an arc between coinciding points, a writer's full turn",
      loop: [{ x: 0, y: 0 }, { x: 3, y: 0 }, { x: 3, y: 0, angle: 180 }, { x: 0, y: 2 }],
      kept: [[0, 0], [3, 0], [3, 0, 180], [0, 2]],
    },
    {
      name: "a closing arc onto the first point",
      loop: [{ x: 0, y: 0 }, { x: 2, y: 0 }, { x: 2, y: 2 }, { x: 0, y: 0, angle: 90 }],
      kept: [[0, 0], [2, 0], [2, 2], [0, 0, 90]],
    },
    {
      name: "a loop that would keep two points",
      loop: [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 0, y: 0 }],
      kept: [[0, 0], [1, 0], [0, 0]],
    },
  ])("$name", ({ loop, kept }) => {
    expect(xy(dropRepeatedLoopPoints(loop))).toEqual(kept);
  });

  it("returns the very loop and list when nothing drops, and leaves the argument as it was", () => {
    const square = [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }, { x: 0, y: 1 }];
    const loops = [square];
    expect(dropRepeatedPointsOfLoops(loops)).toBe(loops);
    const repeated = [...square, { x: 0, y: 0 }];
    const out = dropRepeatedPointsOfLoops([square, repeated]);
    expect(out[0]).toBe(square);
    expect(out[1]).toHaveLength(4);
    expect(repeated).toHaveLength(5);
  });

  it("takes the merge distance in the loop's own unit", () => {
    // 0.02 thou is 0.508 µm; 0.05 thou is 1.27 µm.
    const thou = [{ x: 0, y: 0 }, { x: 0.02, y: 0 }, { x: 100, y: 0 }, { x: 100, y: 0.05 }, { x: 0, y: 50 }];
    expect(xy(dropRepeatedLoopPoints(thou, 0.0254))).toEqual([[0, 0], [100, 0], [100, 0.05], [0, 50]]);
  });
});
