import { describe, expect, it } from "vitest";
import { entriesOf } from "../__fixtures__/archive";
import { isDrillLayerName, matrixDrillLayers, parseOdbDrillHoles, parseToolTable, readPad, sixDecimalsKey } from "./drill";
import { extractThicknessFromEntries, findThicknessInText } from "./thickness";

describe("drill layers and tools", () => {
  it.each([
    ["d1_2", true],
    ["bd-3", true],
    ["drill", true],
    ["drill_top", false],
    ["route_1", false],
    ["drc_d1", false],
    ["d1_drill_chart", false],
  ])("treats %s as a drill layer: %s", (name, yes) => expect(isDrillLayerName(name)).toBe(yes));

  it.each([
    ["UNITS=MM", "INCH", "FINISH_SIZE=300", 0.3],
    ["UNITS=MM", "INCH", "DRILL_SIZE=0.8", 0.8],
    // Microns with decimals, as layout tools write them; 10 or more is never millimetres.
    ["UNITS=MM", "INCH", "FINISH_SIZE=399.9992", 0.3999992],
    ["UNITS=MM", "INCH", "FINISH_SIZE=3251.2", 3.2512],
    ["UNITS=MM", "INCH", "FINISH_SIZE=9.5", 9.5],
    ["UNITS=INCH", "MM", "DRILL_SIZE=0.0394", 1.00076],
    ["UNITS=INCH", "MM", "DRILL_SIZE=39.4", 1.00076],
    ["UNITS=MIL", "MM", "DRILL_SIZE=40", 1.016],
    // No UNITS line: the job's unit, and inch (mils here) when the job states none.
    ["", "INCH", "FINISH_SIZE=28", 0.7112],
    ["", "MM", "FINISH_SIZE=300", 0.3],
  ])("reads a tool table %j in a job in %s with %s as %d mm", (units, job, size, mm) => {
    const table = parseToolTable(`${units}\nTOOLS {\nNUM=1\nTYPE=PLATED\n${size}\n}\n`, job as "INCH" | "MM");
    expect(table.tools.get(1)!.diameterMm).toBeCloseTo(mm, 9);
  });
});

describe("the hole key", () => {
  // Pairs whose six-decimal texts are the same or differ by the least they can.
  it.each([
    [1, 1.0000004], [1, 1.0000006], [0.0000005, 0.000001], [0.0000015, 0.000002], [0.0000025, 0.000003],
    [2.5e-7, 0], [-2.5e-7, 0], [-0, 0], [-1e-9, 1e-9], [-1.0000004, -1], [-1.0000006, -1],
    [123.4565, 123.456501], [123.4565, 123.4564999], [999999.9999995, 1000000], [999999.999999, 999999.9999994],
    [1e12, 1e12 + 1e-4], [1e15, 1e15 + 0.125], [1e21, 1e21 + 1e6], [NaN, NaN], [Infinity, -Infinity], [5e-324, 0],
  ])("keys %d and %d alike exactly when toFixed(6) does", (a, b) => {
    expect(sixDecimalsKey(a) === sixDecimalsKey(b)).toBe(a.toFixed(6) === b.toFixed(6));
    expect(sixDecimalsKey(a) === sixDecimalsKey(-a)).toBe(a.toFixed(6) === (-a).toFixed(6));
  });

  it("keys random values near half a millionth as toFixed(6) does", () => {
    let seed = 7;
    const next = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
    for (let i = 0; i < 20000; i++) {
      const base = Math.floor(next() * 1e9) + 0.5;
      const a = (base + (next() - 0.5) * 1e-3) / 1e6;
      const b = (base + (next() - 0.5) * 1e-3) / 1e6;
      if ((sixDecimalsKey(a) === sixDecimalsKey(b)) !== (a.toFixed(6) === b.toFixed(6))) throw new Error(`${a} ${b}`);
    }
  });
});

describe("pad lines", () => {
  // Read in place or through the tokenizer, a pad line gives the same position and tool.
  it.each([
    "P 1 2 0 P 1 0", "p\t-.5 +2 3 n 7 0", "P 1 2 0 P 1 0;0=1", "P 1 2 0 P 1 0 ;0=1", "P 1 2 0", "P 1 2 0 P",
    "P 1 2 x Q 5 6", "P 1 2 x P x 6", "P 1 2 0 N 00012 0", "P 1e3 0x10 0 P 1 0", "P 1 y 0 P 1 0", "P 1 2 0 P 99999999999999999999 0",
    "P 1 2 3 4 5 6 7 8 9 10 11 12 13 14", "P 1 2 0 P 1 0 a b c d e f", "P 1 2 0 P '1' 0", "P 1 2 r\u00e9 P 1 0", "P 1 Infinity 0 P 1 0",
  ])("reads %j", (line) => {
    const semi = line.indexOf(";");
    expect(readPad(line, semi)).toEqual(readPad(line, semi, true));
  });
});

describe("parseOdbDrillHoles", () => {
  const tools = "UNITS=MM\nTOOLS {\nNUM=1\nTYPE=NON_PLATED\nFINISH_SIZE=1.2\n}\nTOOLS {\nNUM=2\nTYPE=PLATED\nFINISH_SIZE=3\n}\nTOOLS {\nNUM=3\nTYPE=PLATED\nFINISH_SIZE=2.4\n}\nTOOLS {\nNUM=4\nTYPE=PLATED\nFINISH_SIZE=2.6\n}\nTOOLS {\nNUM=5\nTYPE=VIA\nFINISH_SIZE=0.3\n}\nTOOLS {\nNUM=6\nTYPE=PLATED\nFINISH_SIZE=0.9\n}\n";
  const features = [
    "UNITS=MM", "@0 .drill", "@1 .comment", "&0 mounting hole",
    "P 1 1 0 P 1 0", // non-plated tool: MTG, kept
    "P 1 1 0 P 1 0", // the same place and tool: one hole
    "P 2 2 0 P 2 0", // plated 3 mm pin: dropped
    "P 3 3 0 P 3 0 ;0=1", // marked non-plated 2.4 mm: NPTH PIN, dropped
    "P 4 4 0 P 4 0 ;0=1", // non-plated 2.6 mm: kept
    "P 5 5 0 P 5 0", // via: dropped
    "P 6 6 0 P 6 0 ;1=0", // attribute text "mounting hole": MTG below 1 mm, dropped
    "P 7 7 0 P 2 0 ;1=0", // 3 mm mounting hole: kept
  ].join("\n");
  const files = { "odb/steps/pcb/layers/d1_2/tools": tools, "odb/steps/pcb/layers/d1_2/features": features, "odb/steps/panel/layers/drill/tools": tools, "odb/steps/panel/layers/drill/features": "P 9 9 0 P 1 0" };

  it("keeps mechanical holes of the main step only", () => {
    const r = parseOdbDrillHoles(entriesOf(files), "pcb", { mechanicalOnly: true });
    expect(r.holes.map((h) => [h.x, h.dia, h.plating, h.type])).toEqual([
      [1, 1.2, "NPTH", "MTG"],
      [4, 2.6, "NPTH", "PIN"],
      [7, 3, "PTH", "MTG"],
    ]);
    expect([r.totalParsed, r.viaFiltered]).toEqual([7, 4]);
    expect(parseOdbDrillHoles(entriesOf(files), undefined, { mechanicalOnly: false }).totalParsed).toBe(8);
  });

  it.each([
    ["CR LF", "\r\n"],
    ["CR", "\r"],
  ])("reads files with %s line ends as with LF", (_name, end) => {
    const crlf = Object.fromEntries(Object.entries(files).map(([path, text]) => [path, text.replace(/\n/g, end)]));
    expect(parseOdbDrillHoles(entriesOf(crlf), "pcb", { mechanicalOnly: true })).toEqual(parseOdbDrillHoles(entriesOf(files), "pcb", { mechanicalOnly: true }));
  });

  it("reads a pad's attributes with the attribute texts known at its line", () => {
    const late = "UNITS=MM\n@1 .comment\nP 7 7 0 P 2 0 ;1=0\n&0 mounting hole\nP 8 8 0 P 2 0 ;1=0";
    const r = parseOdbDrillHoles(entriesOf({ ...files, "odb/steps/pcb/layers/d1_2/features": late }), "pcb", { mechanicalOnly: true });
    expect(r.holes.map((h) => [h.x, h.type])).toEqual([[8, "MTG"]]);
  });

  it("ties pads with D-code 0 to the tool of their round symbol's size", () => {
    const r = parseOdbDrillHoles(
      entriesOf({
        "steps/pcb/layers/drill/tools": "UNITS=MM\nTOOLS {\nNUM=1\nTYPE=NON_PLATED\nFINISH_SIZE=3200\n}\n",
        "steps/pcb/layers/drill/features": "UNITS=MM\n$0 r3200\nP 5 5 0 P 0 0\n",
      }),
      "pcb",
      { mechanicalOnly: true },
    );
    expect(r.holes).toEqual([{ dia: 3.2, x: 5, y: 5, plating: "NPTH", assoc: "BOARD", type: "MTG", owner: "UNOWNED" }]);
  });
});

describe("drill holes out of the ordinary", () => {
  const tools = "UNITS=INCH\nTOOLS {\nNUM=1\nTYPE=VIA\nFINISH_SIZE=118\n}\nTOOLS {\nNUM=2\nTYPE=VIA\nFINISH_SIZE=12\n}\n";

  it("takes a via drill of 2.5 mm or more for a mounting hole, and drops a pad not finite in millimetres", () => {
    const messages: string[] = [];
    const r = parseOdbDrillHoles(
      entriesOf({ "steps/pcb/layers/d1/tools": tools, "steps/pcb/layers/d1/features": "UNITS=INCH\nP 1 1 0 P 1 0\nP 2 2 0 P 2 0\nP 1e308 1 0 P 1 0\n" }),
      "pcb",
      { mechanicalOnly: true, report: (m) => messages.push(m) },
    );
    expect(r.holes.map((h) => [h.x, h.dia, h.type])).toEqual([[25.4, expect.closeTo(2.9972, 9), "MTG"]]);
    expect([r.totalParsed, r.viaFiltered]).toEqual([2, 1]);
    expect(messages).toEqual(["Drill hole at 1e308 1 was dropped: its position is not a finite number within 1 km (1,000,000 mm)."]);
  });

  // A size past a kilometre never becomes a hole's diameter, by tool number or by symbol size.
  it.each([
    {
      name: "a tool 2 km wide among real ones",
      tools: "UNITS=MM\nTOOLS {\nNUM=1\nTYPE=NON_PLATED\nFINISH_SIZE=2000000000\n}\nTOOLS {\nNUM=2\nTYPE=NON_PLATED\nFINISH_SIZE=3200\n}\n",
      features: "UNITS=MM\nP 1 1 0 P 1 0\nP 2 2 0 P 2 0\n",
      holes: [[2, 3.2]],
      messages: ["Drill tool 1 of steps/pcb/layers/d1/tools was dropped: its diameter is not a finite number within 1 km (1,000,000 mm)."],
    },
    {
      name: "a mil tool table whose one tool is 2.54 km wide",
      tools: "UNITS=MIL\nTOOLS {\nNUM=1\nTYPE=NON_PLATED\nDRILL_SIZE=100000000\n}\n",
      features: "UNITS=MM\nP 1 1 0 P 1 0\n",
      holes: [],
      messages: ["Drill tool 1 of steps/pcb/layers/d1/tools was dropped: its diameter is not a finite number within 1 km (1,000,000 mm)."],
    },
    {
      // Pads of D-code 0 find their tool by symbol size alone.
      name: "a round symbol 10 km wide and a tools file in an unknown unit",
      tools: "UNITS=FURLONG\nTOOLS {\nNUM=1\nTYPE=NON_PLATED\nFINISH_SIZE=3.2\n}\n",
      features: "UNITS=MM\n$0 r3200\n$1 r10000000000\nP 1 1 0 P 0 0\nP 2 2 1 P 0 0\n",
      holes: [[1, 3.2]],
      messages: [
        "steps/pcb/layers/d1/tools states UNITS=FURLONG, which is no ODB++ unit; its lengths were read as millimetres (MM).",
        "Drill symbol $1 of steps/pcb/layers/d1/features was dropped: its diameter is not a finite number within 1 km (1,000,000 mm).",
      ],
    },
    {
      name: "a features file in an unknown unit",
      tools: "UNITS=MM\nTOOLS {\nNUM=1\nTYPE=NON_PLATED\nFINISH_SIZE=3200\n}\n",
      features: "UNITS=ROD\n$0 r3200\nP 1 1 0 P 0 0\n",
      holes: [[1, 3.2]],
      messages: ["steps/pcb/layers/d1/features states UNITS=ROD, which is no ODB++ unit; its lengths were read as millimetres (MM)."],
    },
  ])("reads $name, telling what it dropped or assumed", ({ tools: table, features, holes, messages }) => {
    const told: [string, string | undefined][] = [];
    const r = parseOdbDrillHoles(entriesOf({ "steps/pcb/layers/d1/tools": table, "steps/pcb/layers/d1/features": features }), "pcb", {
      mechanicalOnly: false,
      report: (m, code) => told.push([m, code]),
    });
    expect(r.holes.map((h) => [h.x, h.dia])).toEqual(holes.map(([x, dia]) => [x, expect.closeTo(dia, 9)]));
    expect(told.map(([m]) => m)).toEqual(messages);
    expect(told.map(([, code]) => code)).toEqual(messages.map((m) => (m.includes("UNITS=") ? "UNITS_UNKNOWN" : undefined)));
  });
});

describe("board thickness", () => {
  it.each([
    ["UNITS=INCH\n.board_thickness=0.062", "MM", 1.5748],
    [".board_thickness=0.062", "INCH", 1.5748],
    ["BOARD_THICKNESS = 62 mil", "INCH", 1.5748],
    ["THICKNESS=1.6\nPCB_THICKNESS=1.2", "MM", 1.2],
    ["THICKNESS=1.6", "MM", 1.6],
    ["BOARD_THICKNESS=150", "MM", null],
    ["UNITS=MM\nTHICKNESS=0", "INCH", null],
    ["PCB_THICKNESS=1.6mmx", "MM", null],
  ])("reads %j in a job in %s as %s", (text, job, mm) => {
    const v = findThicknessInText(text, job as "INCH" | "MM");
    if (mm === null) expect(v).toBeNull();
    else expect(v).toBeCloseTo(mm, 9);
  });

  it("reads a thickness in an unknown unit as millimetres and says so", () => {
    const told: [string, string | undefined][] = [];
    const v = extractThicknessFromEntries(entriesOf({ "job/odb/misc/attrlist": "UNITS=FURLONG\n.board_thickness=1.6\n" }), "INCH", (m, code) => told.push([m, code]));
    expect(v).toBe(1.6);
    expect(told).toEqual([["job/odb/misc/attrlist states UNITS=FURLONG, which is no ODB++ unit; its lengths were read as millimetres (MM).", "UNITS_UNKNOWN"]]);
  });

  it("searches misc/attrlist and profile folders only, in archive order", () => {
    expect(extractThicknessFromEntries(entriesOf({ "odb/steps/pcb/layers/x/attrlist": ".board_thickness=2", "job/odb/misc/attrlist": ".board_thickness=1.2" }), "MM")).toBe(1.2);
  });
});

describe("drill layers the matrix declares", () => {
  it("reads a layer of TYPE=DRILL whatever its name", () => {
    const files = {
      "odb/matrix/matrix": "LAYER {\nROW=1\nCONTEXT=BOARD\nTYPE=DRILL\nNAME=DRILL_PLATED_BOTTOM-TOP\n}\n",
      "odb/steps/pcb/layers/drill_plated_bottom-top/tools": "UNITS=MM\nTOOLS {\nNUM=1\nTYPE=NON_PLATED\nFINISH_SIZE=3200\n}\n",
      "odb/steps/pcb/layers/drill_plated_bottom-top/features": "UNITS=MM\n$0 r3200\nP 5 5 0 P 0 0\n",
    };
    const entries = entriesOf(files);
    expect(parseOdbDrillHoles(entries, "pcb", { mechanicalOnly: true }).holes).toEqual([]);
    expect(parseOdbDrillHoles(entries, "pcb", { mechanicalOnly: true, drillLayers: matrixDrillLayers(entries) }).holes).toHaveLength(1);
  });
});
