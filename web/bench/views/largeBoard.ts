// A 300 × 200 mm board with 20,000 components on both sides over 50 footprints, for the view benchmarks.
import type { BoardSpec } from "../../e2e/boardPair";

export function largeBoard(count = 20_000): BoardSpec {
  const footprints = Array.from({ length: 50 }, (_, k) => ({
    partNumber: `PN-BENCH-${k}`,
    length: 0.6 + (k % 10) * 0.5,
    width: 0.3 + (k % 7) * 0.4,
    height: 0.5 + (k % 5) * 0.4,
  }));
  // A fixed pseudo-random spread, so every run draws the same board.
  let seed = 12345;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const placements = Array.from({ length: count }, (_, k) => ({
    refDes: `U${k + 1}`,
    partNumber: footprints[k % footprints.length].partNumber,
    x: Math.round((2 + next() * 296) * 1000) / 1000,
    y: Math.round((2 + next() * 196) * 1000) / 1000,
    rotation: [0, 90, 180, 270][k % 4],
    side: (k % 3 === 0 ? "BOTTOM" : "TOP") as "TOP" | "BOTTOM",
  }));
  return { name: "bench20k", width: 300, height: 200, thickness: 1.6, footprints, placements };
}
