import { describe, expect, it } from "vitest";
import { buildPackageMap, buildPreviewComponent, combineRecords, completeRecord, footprintSizeFromName, toeprintBox } from "./components";
import { scorePackageNameHint, scorePartNumberHint } from "./hints";
import { parseOdbLocationLine, parseOdbPlacementFile, placementFileSide, readAttributeNames, readComponentHeight, type OdbPlacementRecord } from "./cmpRecords";

// Most rows are millimetre files without a UNITS line; the unit rule has rows of its own.
const one = (text: string, side: "TOP" | "BOTTOM" | undefined = undefined, mode: "raw" | "cw" = "raw", job: "INCH" | "MM" = "MM") =>
  parseOdbPlacementFile(text, side, mode, job);

describe("placement records", () => {
  it("reads a standard component record in an inch file with its package index and the file's side", () => {
    const [r] = one("UNITS=INCH\nCMP 3 1.5 2.5 90 N R1 RES_0603", placementFileSide("odb/steps/pcb/layers/comp_+_bot/components"));
    expect(r).toMatchObject({ refDes: "R1", pkg: "RES_0603", partNumberHint: "RES_0603", cmpPkgIndex: "3", rotation: 90, side: "BOTTOM" });
    expect(r.x).toBeCloseTo(38.1, 9);
    expect(r.y).toBeCloseTo(63.5, 9);
  });

  it.each([
    { name: "key=value record", text: "CMP REFDES=U7 PKG=QFN32 X=10 Y=-2.5 ROT=45 SIDE=BOT", want: { refDes: "U7", pkg: "QFN32", x: 10, y: -2.5, rotation: 45, side: "BOTTOM" } },
    { name: "header and a later location line", text: "CMP REFDES=U7 PKG=QFN32\nPRP X 1\n10 20 90 TOP", want: { refDes: "U7", x: 10, y: 20, rotation: 90, side: "TOP" } },
    { name: "location without angle", text: "CMP REFDES=U7 PKG=QFN32\n10 20 TOP", want: { x: 10, y: 20, rotation: 0, side: "TOP" } },
    { name: "short C record", text: "C R5 RES 1.25 2.5 180 B", want: { refDes: "R5", pkg: "RES", x: 1.25, y: 2.5, rotation: 180, side: "BOTTOM" } },
    { name: "named positional record", text: "CMP U3 5 6 270 N TOP SOIC8", want: { refDes: "U3", pkg: "SOIC8", x: 5, y: 6, rotation: 270, side: "TOP" } },
    { name: "standard record with a side column", text: "CMP 0 5 6 0 N B PKG1 U9", want: { refDes: "U9", pkg: "PKG1", side: "BOTTOM" } },
  ])("reads a $name", ({ text, want }) => {
    expect(one(text)[0]).toMatchObject(want);
  });

  // A line that ends in a no-break space is trimmed and read by the general rules; every other
  // standard record is read in place. Both readings must give the same record.
  it.each([
    "CMP 3 1.5 2.5 90 N R1 RES_0603 ;0=1.2,1=0",
    "cmp\t0 -.5 +2 45.5 M U2 QFN32",
    "CMP 0 5 6 0 N B PKG1 U9",
    "CMP 0 5 6 0 N bottom PKG1",
    "CMP 0 5 6 0 N T",
    "CMP U3 5 6 270 N TOP SOIC8",
    "CMP U3 5 6 270 N bot",
    "CMP U3 5 6 270 N 1 SOIC8 ;0=2",
    "CMP 7 5 6",
    "CMP 7 5",
    "CMP 7 1e3 0x10 1. N R1 P",
    "CMP 7 5 6 x N R1 P",
    "CMP 7 five 6 0 N R1 P",
    "CMP 7 5 6 0 N \"R 1\" P",
    "CMP 7 5 6 0 N R1'x P",
    "CMP 7 5 6 0 N R\u00e91 P",
    "CMP 7 5 6 0 N R1;P",
    "CMP 7 5 6 0 N R1 P X=1 Y=2",
    "CMP 7 5 6 0 N R1 P ;x =1,y= 2",
    "CMP 1 2 3 4 5 6 7 8 9 10",
    "CMPX 7 5 6 0 N R1 P",
    "CMP 0 Infinity 6 0 N R1 P",
  ])("reads %j in place as the general rules do", (line) => {
    const text = `@0 .comp_height\n${line}\nPRP PART_NUMBER 'PN1'\nTOP 0 1 2 0 N 1 0 1`;
    expect(one(text)).toEqual(one(text.replace(line, `${line}\u00a0`)));
  });

  it.each([
    { units: "", job: "INCH", x: 25.4 },
    { units: "", job: "MM", x: 1 },
    { units: "UNITS=MM\n", job: "INCH", x: 1 },
    { units: "UNITS=INCH\n", job: "MM", x: 25.4 },
  ] as const)("reads a file stating '$units' in a job in $job at x = $x mm", ({ units, job, x }) => {
    expect(one(`${units}CMP 0 1 1 0 N R1 P`, undefined, "raw", job)[0].x).toBeCloseTo(x, 9);
  });

  it("reads the lines between a header and its location in order", () => {
    const text = [
      "CMP 0 5 5 0 N R1 RES",
      "CMP REFDES=U7 PKG=QFN32",
      "PRP PART_NUMBER 'LM358DR'",
      "10 20 90 TOP",
      "CMP REFDES=U8 PKG=SOIC8",
      "CMP 0 30 40 0 N R2 RES",
      "40 50 0 TOP",
    ].join("\n");
    const records = one(text);
    expect(records.map((r) => [r.refDes, r.x, r.y, r.partNumberHint])).toEqual([
      ["R1", 5, 5, "RES"],
      ["U7", 10, 20, "LM358DR"],
      // A standard record is a component of its own, never the pending header's location.
      ["R2", 30, 40, "RES"],
    ]);
    expect(records[1].partNo).toBe("LM358DR");
    expect(records[0].partNo).toBeUndefined();
  });

  it("drops a record whose position is not finite in millimetres and names it", () => {
    const messages: string[] = [];
    const records = parseOdbPlacementFile("UNITS=INCH\nCMP 0 1e308 1 0 N CON13 P\nPRP PART_NUMBER X1\nTOP 0 1e308 0 0 N 1 0 1\nCMP 0 1 1 0 N R1 P ;0=1e308\nPRP HEIGHT 1e308\n", undefined, "raw", "INCH", (m) => messages.push(m));
    expect(records.map((r) => [r.refDes, r.height])).toEqual([["R1", undefined]]);
    expect(messages).toEqual(["Component CON13 was dropped: its position is not a finite number within 1 km (1,000,000 mm)."]);
  });

  it("takes the bottom side of its file for a location line without a side word", () => {
    expect(one("CMP REFDES=U7 PKG=QFN32\n10 20 90", "BOTTOM")[0]).toMatchObject({ x: 10, y: 20, side: "BOTTOM" });
  });

  it("remaps angles under the clockwise mode", () => {
    expect(one("CMP 0 1 1 90 N R1 P", undefined, "cw")[0].rotation).toBe(270);
  });

  it("reads properties, heights and toeprints onto the current record", () => {
    const text = "UNITS=MM\n@0 .comp_height\n@1 .comp_height_max\nCMP 0 1 2 0 N U1 SOIC ;1=2.5,0=1.2\nPRP MANUFACTURERPN 'LM358DR'\nPRP PART_NO TYPE_3\nPRP DESCRIPTION \"Dual op-amp\"\nTOP 0 0.5 2 0 N 1 0 1\nTOP 1 1.5 2 0 N 2 0 2\n";
    const [r] = one(text);
    expect(r).toMatchObject({ height: 1.2, partNumberHint: "LM358DR", partNo: "TYPE_3", description: "Dual op-amp" });
    expect(r.topPins).toEqual([{ x: 0.5, y: 2 }, { x: 1.5, y: 2 }]);
    expect(readComponentHeight("CMP ;0=0,1=3", readAttributeNames("@0 .comp_height\n@1 .drc_max_height"), 25.4)).toBeCloseTo(76.2, 9);
  });

  it.each([
    { line: "prp description 'lower case'", want: { description: "lower case", topPins: [] } },
    { line: "PRP DESCRIPTION\u00a0'after a no-break space'", want: { description: "after a no-break space", topPins: [] } },
    { line: "PRP DESCRIPTION=x", want: { description: undefined, topPins: [] } },
    { line: "TOP 0 -.5 +2.25e3 0 N", want: { topPins: [{ x: -0.5, y: 2.25 }] } },
    { line: "top 0 1 2.", want: { topPins: [{ x: 1, y: 2 }] } },
    { line: "TOP 0 1.x 2", want: { topPins: [] } },
    { line: "TOP\u3000 0 1 2", want: { topPins: [{ x: 1, y: 2 }] } },
    { line: "PRP Part_Number \" \u00a0'BC 847' \"", want: { partNo: "'BC 847'", topPins: [] } },
    { line: "PRP PART_NUMBERS 'X1'\nPRP MANUFACTURER 'ACME'", want: { partNo: undefined, topPins: [] } },
    // Numbers past what a double holds exactly read as Number reads them.
    { line: "TOP 0 -0.000 0.1000000000000000055511151231257827", want: { topPins: [{ x: -0, y: 0.1 }] } },
    { line: "TOP 0 9007199254740993 1.12345678901234567890123", want: { topPins: [{ x: 9007199254740992, y: 1.1234567890123457 }] } },
  ])("reads the property or toeprint line $line as its pattern does", ({ line, want }) => {
    expect(one(`UNITS=MM\nCMP 0 1 2 0 N U1 SOIC\n${line}`)[0]).toMatchObject(want);
  });

  it.each([
    ["CMP REFDES=U7 PKG=Q x\t= 10 ;Y=20", { refDes: "U7", x: 10, y: 20 }],
    ["CMP 0 5 6 0 N R1 RES ;0=1,x=2", { refDes: "R1", x: 5, y: 6 }],
  ])("tells a keyed record from a standard one: %s", (line, want) => {
    expect(one(line)[0]).toMatchObject(want);
  });

  it("reduces a record repeated at one place and side to one", () => {
    expect(one("CMP 0 1 1 0 N R1 P\nCMP 0 1 1 0 N R1 P\nCMP 0 2 2 0 N R1 P")).toHaveLength(2);
  });

  it.each([
    ["7 10 20 45 B", { x: 10, y: 20, rotation: 45, side: "BOTTOM" }],
    ["10 20 0", { x: 10, y: 20, rotation: 0, side: "TOP" }],
    ["TOP 1 2 30", { x: 1, y: 2, rotation: 30, side: "TOP" }],
    ["a b", null],
  ])("reads the location line %s", (line, want) => {
    expect(parseOdbLocationLine(line, "raw")).toEqual(want);
  });
});

describe("hints and shapes", () => {
  it.each([
    ["TYPE_3", -200],
    ["LM358DR", 107],
    ["", -1000],
    ["12345", 0],
  ])("scores the part number %s as %d", (text, score) => expect(scorePartNumberHint(text)).toBe(score));

  it.each([
    ["[unspecified]", -900],
    ["SOIC8", 17],
    ["smt_0603", 63],
    ["SMD", -5],
  ])("scores the package name %s as %d", (text, score) => expect(scorePackageNameHint(text)).toBe(score));

  it.each([
    ["cap_0805", { sizeX: 2, sizeY: 1.25, shapeHint: "rect" }],
    ["fid_d100", { sizeX: 10, sizeY: 10, shapeHint: "circle" }],
    ["conn_5x2.54", { sizeX: 5, sizeY: 2.54, shapeHint: "rect" }],
    ["mtg_d5000", { sizeX: 5, sizeY: 5, shapeHint: "circle" }],
    ["coil_1210", { sizeX: 3.2, sizeY: 2.5, shapeHint: "circle" }],
    ["sot23", null],
  ])("sizes the footprint %s", (name, want) => expect(footprintSizeFromName(name)).toEqual(want));

  const record = (extra: Partial<OdbPlacementRecord>): OdbPlacementRecord => ({
    refDes: "R1", pkg: "P", partNumberHint: "P", x: 10, y: 10, rotation: 0, side: "TOP", topPins: [], ...extra,
  });

  it("boxes two toeprints 1.6 mm apart as 2.24 by 0.84 mm", () => {
    const [box] = toeprintBox(record({ topPins: [{ x: 9.2, y: 10 }, { x: 10.8, y: 10 }] }))!;
    expect(box[2].x * 2).toBeCloseTo(2.24, 9);
    expect(box[2].y * 2).toBeCloseTo(0.84, 9);
  });

  it("gives no box to toeprints that span more than a double holds", () => {
    expect(toeprintBox(record({ topPins: [{ x: -1e308, y: 10 }, { x: 1e308, y: 10 }] }))).toBeNull();
  });

  it("turns a fabrication loop of a 90-degree part back into the part frame", () => {
    const r = record({ rotation: 90 });
    const loop = [{ x: 9.6, y: 9.2, id: 1 }, { x: 10.4, y: 9.2, id: 2 }, { x: 10.4, y: 10.8, id: 3 }, { x: 9.6, y: 10.8, id: 4 }];
    completeRecord(r, new Map(), { TOP: [loop] });
    expect(r.sizeX).toBeCloseTo(1.6, 9);
    expect(r.sizeY).toBeCloseTo(0.8, 9);
  });

  it("takes the package outline and box of the record's package index", () => {
    const map = buildPackageMap("UNITS=INCH\n# PKG 3\nPKG SOIC8 0.05 -0.1 -0.05 0.1 0.05 ;0=1\nCT\nOB -0.1 -0.05 I\nOS 0.1 -0.05\nOS 0.1 0.05\nOS -0.1 0.05\nOE\nCE\nPIN 1 S 0 0 0 U U\nOB 9 9 I\n", 25.4);
    const r = record({ cmpPkgIndex: "3", pkg: "X", footprintHint: "[unspecified]" });
    completeRecord(r, map, undefined);
    const c = buildPreviewComponent(r);
    expect(c).toMatchObject({ packageType: "SOIC8", footprint: "SOIC8", shapeHint: "rect" });
    expect(c.sizeX).toBeCloseTo(5.08, 9);
    expect(c.geometry![0]).toHaveLength(4);
    expect(c.geometry![0][1].x).toBeCloseTo(2.54, 9);
  });

  // A package box or outline past a kilometre must give no component its size; a shape record
  // that loses a point keeps only what is within reach.
  it.each([
    ["a box 4 km wide", "PKG BIG 1 -2000000 -1 2000000 1\n", 1, undefined, 0, ["Package BIG of eda/data: its box is not finite numbers within 1 km (1,000,000 mm) and was not used."]],
    ["an RC record 2 km wide", "PKG BIG 1 -1 -1 1 1\nRC 0 0 2000000 1\n", 1, 2, 1, ["2 outline point(s) of package BIG of eda/data were dropped: not finite numbers within 1 km (1,000,000 mm)."]],
    ["a CR record of a 10 km radius", "PKG BIG 1 -1 -1 1 1\nCR 0 0 10000000\n", 1, 2, 0, ["2 outline point(s) of package BIG of eda/data were dropped: not finite numbers within 1 km (1,000,000 mm)."]],
    ["an SQ record 2 km wide", "PKG BIG 1 -1 -1 1 1\nSQ 0 0 1000001\n", 1, 2, 0, ["4 outline point(s) of package BIG of eda/data were dropped: not finite numbers within 1 km (1,000,000 mm)."]],
    [
      "an inch contour with a point 1.27 km out",
      "PKG BIG 0.05 -0.1 -0.05 0.1 0.05\nCT\nOB -0.1 -0.05 I\nOS 0.1 -0.05\nOS 50000 0\nOS 0.1 0.05\nOS -0.1 0.05\nOE\nCE\n",
      25.4,
      expect.closeTo(5.08, 9),
      1,
      ["1 outline point(s) of package BIG of eda/data were dropped: not finite numbers within 1 km (1,000,000 mm)."],
    ],
  ])("keeps %s out of the package", (_what, pkg, factor, width, loops, messages) => {
    const told: string[] = [];
    const info = buildPackageMap(`# PKG 0\n${pkg}`, factor as number, "eda/data", (m) => told.push(m)).get("0")!;
    expect(info.bbox === undefined ? undefined : info.bbox.maxX - info.bbox.minX).toEqual(width);
    expect(info.geometry?.length ?? 0).toBe(loops);
    for (const p of (info.geometry ?? []).flat()) expect(Math.abs(p.x)).toBeLessThanOrEqual(1e6);
    expect(told).toEqual(messages);
  });

  it("combines records by reference designator, keeping the first position and the better hints", () => {
    const combined = combineRecords([
      record({ partNumberHint: "TYPE_3", x: 1 }),
      record({ partNumberHint: "P", manufacturerPartNumber: "LM358DR", x: 2, height: 1.2, sizeX: 1, sizeY: 2 }),
    ]);
    expect(combined.get("R1")).toMatchObject({ x: 1, partNumberHint: "LM358DR", height: 1.2, sizeX: 1, sizeY: 2 });
  });

  it("falls back to the pin box without sizes", () => {
    const c = buildPreviewComponent(record({ topPins: [{ x: 9, y: 10 }, { x: 11, y: 10 }] }));
    expect(c.geometry).toHaveLength(1);
    expect(c.sizeX).toBeUndefined();
  });
});
