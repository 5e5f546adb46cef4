import { describe, expect, it } from "vitest";
import { calculateBoardStats, outlineLoopsToIdfLines } from "./outline";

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
