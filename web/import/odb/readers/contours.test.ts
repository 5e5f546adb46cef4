import { describe, expect, it } from "vitest";
import { arcSweepDeg } from "./arc";
import { dropNestedHoleContours, parseOdbContours, sampleContour } from "./contours";
import { chainFabLoops, collectFabLoops, computeStatsFromOutline, extractBoardOutlineFromOdbEntries } from "./outline";
import { entriesOf } from "../__fixtures__/archive";

const angles = (text: string) => parseOdbContours(text).map((c) => c.points.map((p) => p.angle ?? 0));

describe("arc sweep", () => {
  const o = { x: 0, y: 0 };
  it.each([
    { name: "counter-clockwise quarter (N)", start: { x: 10, y: 0 }, end: { x: 0, y: 10 }, cw: false, sweep: 90 },
    { name: "clockwise three quarters (Y)", start: { x: 10, y: 0 }, end: { x: 0, y: 10 }, cw: true, sweep: -270 },
    { name: "clockwise quarter (Y)", start: { x: 0, y: 10 }, end: { x: 10, y: 0 }, cw: true, sweep: -90 },
    { name: "counter-clockwise half", start: { x: 10, y: 0 }, end: { x: -10, y: 0 }, cw: false, sweep: 180 },
    { name: "full circle clockwise", start: { x: 10, y: 0 }, end: { x: 10, y: 0 }, cw: true, sweep: -360 },
    { name: "full circle counter-clockwise", start: { x: 10, y: 0 }, end: { x: 10, y: 0 }, cw: false, sweep: 360 },
    { name: "shorter way without a direction", start: { x: 10, y: 0 }, end: { x: 0, y: -10 }, cw: undefined, sweep: -90 },
  ])("gives the $name", ({ start, end, cw, sweep }) => {
    expect(arcSweepDeg(start, end, o, cw)).toBeCloseTo(sweep, 9);
  });
});

describe("parseOdbContours", () => {
  it.each([
    { name: "OC with N as counter-clockwise", text: "OB 10 0 I\nOC 0 10 0 0 N\nOS 10 0\nOE", angles: [[0, 90, 0]] },
    { name: "OC with Y as clockwise", text: "OB 10 0 I\nOC 0 10 0 0 Y\nOS 10 0\nOE", angles: [[0, -270, 0]] },
    { name: "a full-circle OC as two half arcs", text: "OB 10 0 H\nOC 10 0 0 0 Y\nOE", angles: [[0, -180, -180]] },
    { name: "a CW word when the flag is absent", text: "OB 10 0 I\nOC 0 10 0 0 X CW\nOE", angles: [[0, -270]] },
    { name: "CR as a full circle about its centre", text: "CR 5 5 1", angles: [[0, 360]] },
    { name: "RC as four corners", text: "RC 0 0 2 1", angles: [[0, 0, 0, 0]] },
  ])("reads $name", ({ text, angles: expected }) => {
    expect(angles(text)).toEqual(expected);
  });

  it("keeps the full circle's centre and opposite point", () => {
    const [c] = parseOdbContours("OB 10 0 H\nOC 10 0 0 0 N\nOE");
    expect(c.kind).toBe("hole");
    expect(c.points.map(({ x, y, arcCenterX, arcCenterY }) => ({ x, y, arcCenterX, arcCenterY }))).toEqual([
      { x: 10, y: 0, arcCenterX: undefined, arcCenterY: undefined },
      { x: -10, y: 0, arcCenterX: 0, arcCenterY: 0 },
      { x: 10, y: 0, arcCenterX: 0, arcCenterY: 0 },
    ]);
  });

  it("reads a rounded outline of many OC arcs as one island of the right size", () => {
    // 100 x 50 board with 5 mm corner radii, corners drawn clockwise-flagged N (counter-clockwise).
    const text = [
      "UNITS=MM", "OB 5 0 I", "OS 95 0", "OC 100 5 95 5 N", "OS 100 45", "OC 95 50 95 45 N", "OS 5 50",
      "OC 0 45 5 45 N", "OS 0 5", "OC 5 0 5 5 N", "OE",
    ].join("\n");
    const [island] = parseOdbContours(text);
    expect(island.points.filter((p) => p.angle !== undefined).map((p) => p.angle)).toEqual([90, 90, 90, 90]);
    const poly = sampleContour(island.points);
    const xs = poly.map((p) => p.x);
    expect(Math.max(...xs) - Math.min(...xs)).toBeCloseTo(100, 6);
  });

  it("turns an undirected half circle to continue the edges of an island, and away from a hole's centre", () => {
    const island = parseOdbContours("OB 0 0 I\nOS 10 0\nOC 10 10 10 5\nOS 0 10\nOS 0 0\nOE")[0];
    expect(island.points[2].angle).toBe(180);
    const hole = parseOdbContours("OB 0 0 H\nOS 10 0\nOC 10 10 10 5\nOS 0 10\nOS 0 0\nOE")[0];
    expect(hole.points[2].angle).toBe(180);
  });

  it("reads bare coordinate lines as one unknown contour", () => {
    expect(parseOdbContours("0 0\n10 0\n10 5")).toEqual([
      { kind: "unknown", points: [{ x: 0, y: 0, id: 1 }, { x: 10, y: 0, id: 2 }, { x: 10, y: 5, id: 3 }] },
    ]);
  });

  it("drops a hole nested in a larger hole and keeps islands", () => {
    const text = "OB 0 0 I\nOS 100 0\nOS 100 100\nOS 0 100\nOE\nOB 10 10 H\nOS 90 10\nOS 90 90\nOS 10 90\nOE\nOB 40 40 H\nOS 60 40\nOS 60 60\nOS 40 60\nOE";
    expect(dropNestedHoleContours(parseOdbContours(text)).map((c) => [c.kind, c.points[0].x])).toEqual([
      ["island", 0],
      ["hole", 10],
    ]);
  });
});

describe("board outline", () => {
  it("scales an inch profile and takes the largest candidate over priority", () => {
    const inch = entriesOf({ "job/odb/steps/pcb/profile": "UNITS=INCH\nOB 0 0 I\nOS 1 0\nOS 1 1\nOS 0 1\nOS 0 0\nOE" });
    const { outlineLoops } = extractBoardOutlineFromOdbEntries(inch, "pcb");
    expect(outlineLoops).toHaveLength(1);
    // The closing point that repeats the first is not kept.
    expect(outlineLoops[0].map((p) => [p.x, p.y])).toEqual([[0, 0], [25.4, 0], [25.4, 25.4], [0, 25.4]]);

    const rout = entriesOf({
      "steps/pcb/profile": "OB 0 0 I\nOS 10 0\nOS 10 10\nOS 0 10\nOE",
      "steps/pcb/layers/rout/features": "OB 0 0 I\nOS 100 0\nOS 100 80\nOS 0 80\nOE",
      "steps/pcb/layers/silk/features": "OB 0 0 I\nOS 500 0\nOS 500 500\nOE",
    });
    expect(computeStatsFromOutline(extractBoardOutlineFromOdbEntries(rout, "pcb", { jobUnit: "MM" }).outlineLoops)).toEqual({ width: 100, height: 80, thickness: 0 });
  });

  it.each([
    { units: "", job: undefined, width: 25.4 },
    { units: "", job: "MM", width: 1 },
    { units: "UNITS=MM\n", job: "INCH", width: 1 },
    { units: "UNITS=INCH\n", job: "MM", width: 25.4 },
  ] as const)("reads a profile stating '$units' in a job in $job as $width mm wide", ({ units, job, width }) => {
    const profile = entriesOf({ "steps/pcb/profile": `${units}OB 0 0 I\nOS 1 0\nOS 1 1\nOS 0 1\nOE` });
    const { outlineLoops } = extractBoardOutlineFromOdbEntries(profile, "pcb", { jobUnit: job });
    expect(computeStatsFromOutline(outlineLoops)!.width).toBeCloseTo(width, 9);
  });

  it("drops outline points that are not finite in millimetres and says which file held them", () => {
    const messages: string[] = [];
    const profile = entriesOf({ "steps/pcb/profile": "UNITS=INCH\nOB 0 0 I\nOS 1e308 0\nOS 1 1\nOS 0 1\nOE" });
    const { outlineLoops } = extractBoardOutlineFromOdbEntries(profile, "pcb", { report: (m) => messages.push(m) });
    expect(outlineLoops[0].map((p) => [p.x, p.y])).toEqual([[0, 0], [25.4, 25.4], [0, 25.4]]);
    expect(messages).toEqual(["1 outline point(s) of steps/pcb/profile were dropped: not finite numbers within 1 km (1,000,000 mm)."]);
  });

  it.each([
    ["points spanning more than a double holds", [{ x: -1e308, y: 0 }, { x: 1e308, y: 0 }, { x: 0, y: 1 }]],
    ["an arc about a centre near the largest double", [{ x: 0, y: 0 }, { x: 1, y: 0, angle: 90, arcCenterX: 1e308, arcCenterY: 0 }, { x: 0, y: 1 }]],
  ])("gives no stats, and says so, for %s", (_, points) => {
    const messages: string[] = [];
    expect(computeStatsFromOutline([points.map((p, i) => ({ ...p, id: i + 1 }))], (m) => messages.push(m))).toBeNull();
    expect(messages).toEqual(["The board outline's size was not used: it is not a finite number in millimetres."]);
  });

  it("gives no stats without points and zero for coincident points", () => {
    expect(computeStatsFromOutline([])).toBeNull();
    expect(computeStatsFromOutline([[{ x: 3, y: 3, id: 1 }, { x: 3, y: 3, id: 2 }]])).toEqual({ width: 0, height: 0, thickness: 0 });
  });

  it("chains closed fabrication loops and drops a chain with a gap", () => {
    const rect = "L 0 0 2 0 r100\nL 2 0 2 1 r100\nL 2 1 0 1 r100\nL 0 1 0 0 r100\n";
    expect(chainFabLoops(rect, 25.4)).toEqual([[{ x: 0, y: 0, id: 1 }, { x: 50.8, y: 0, id: 2 }, { x: 50.8, y: 25.4, id: 3 }, { x: 0, y: 25.4, id: 4 }]]);
    expect(chainFabLoops(rect.replace("L 2 1 0 1", "L 2 1.001 0 1"), 1)).toEqual([]);
  });

  it("drops a fabrication loop with a corner past a kilometre and warns of an unknown unit", () => {
    const loop = (w: number) => `L 0 0 ${w} 0 r100\nL ${w} 0 ${w} 1 r100\nL ${w} 1 0 1 r100\nL 0 1 0 0 r100\n`;
    const told: [string, string | undefined][] = [];
    const fab = collectFabLoops(entriesOf({ "steps/pcb/layers/f.fab/features": `UNITS=FURLONG\n${loop(2)}#\n${loop(2000000)}` }), "pcb", "INCH", (m, code) => told.push([m, code]));
    expect(fab.get("pcb")!.TOP!.map((l) => l.map((p) => p.x))).toEqual([[0, 2, 2, 0]]);
    expect(told).toEqual([
      ["steps/pcb/layers/f.fab/features states UNITS=FURLONG, which is no ODB++ unit; its lengths were read as millimetres (MM).", "UNITS_UNKNOWN"],
      ["1 fabrication loop(s) of steps/pcb/layers/f.fab/features were dropped: not finite numbers within 1 km (1,000,000 mm).", undefined],
    ]);
  });
});
