// Board and library files in the styles other layout tools write (comments, CRLF, quoted names
// with blanks, sections in any order or repeated, full circles, THOU libraries from KiCad's
// idfrect and idfcyl), each checked against the board a user should get. Apart from the comment
// lines inside sections, which KiCad's own reader refuses, the files read in KiCad's idf2vrml.

import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

import { parseEmpDetailed } from "./emp";
import { formatDrilledHoleLine, parseDrilledHoleLine } from "./holes";
import { parseEmn } from "./emn";
import { buildIdfProjectFromTexts } from "./importFlow";

const fixture = (name: string) => readFileSync(path.join(import.meta.dirname, "__fixtures__", name), "utf8");
const THOU = 0.0254;

interface BoardFacts {
  name: string;
  emn: string;
  emp: string | null;
  units: string;
  size: [number, number];
  thicknessMm: number;
  loops: number;
  holes: [number, number, number, string, string, string][];
  instances: Record<string, [number, number, number, string, string]>;
  parts: Record<string, [number | undefined, number | undefined, number | undefined]>;
  sections: [string, number][];
  warnings: string[];
}

const CASES: BoardFacts[] = [
  {
    name: "an Allegro-style THOU pair with comments, CRLF, other outlines and notes",
    emn: "allegro-thou.emn",
    emp: "allegro-thou.emp",
    units: "THOU",
    size: [4000 * THOU, 3000 * THOU],
    thicknessMm: 62 * THOU,
    loops: 3,
    holes: [
      [125 * THOU, 200 * THOU, 200 * THOU, "NPTH", "BOARD", "MTG"],
      [125 * THOU, 3800 * THOU, 200 * THOU, "NPTH", "BOARD", "MTG"],
      [40 * THOU, 1100 * THOU, 1500 * THOU, "PTH", "Q 1", "PIN"],
    ],
    instances: {
      U1: [1000 * THOU, 1500 * THOU, 90, "TOP", "PLACED"],
      R1: [2000 * THOU, 500 * THOU, 270, "BOTTOM", "PLACED"],
      NOREFDES: [150 * THOU, 2850 * THOU, 0, "TOP", "MCAD"],
      NOREFDES_2: [3850 * THOU, 2850 * THOU, 0, "TOP", "MCAD"],
      Q1: [1100 * THOU, 1500 * THOU, 0, "TOP", "UNPLACED"],
    },
    parts: {
      "LM358 DUAL::SOIC 8": [68 * THOU, 200 * THOU, 150 * THOU],
      "10K::0603": [20 * THOU, 60 * THOU, 30 * THOU],
      // A mechanical block: read like an electrical one, a circle 40 thou across.
      "FID1MM::FIDUCIAL": [1 * THOU, 40 * THOU, 40 * THOU],
      "IRF540::TO220": [undefined, undefined, undefined],
    },
    // Closing points that repeat the first are not kept.
    sections: [["routeKeepout", 3]],
    warnings: ["DIRECTIVE_UNKNOWN", "END_MARKER_UNEXPECTED", "DIRECTIVE_UNKNOWN", "END_MARKER_UNEXPECTED"],
  },
  {
    name: "an MM board with its placements first, two place keep-outs and outlines from KiCad's idfrect and idfcyl",
    emn: "kicad-mm.emn",
    emp: "kicad-mm.emp",
    units: "MM",
    size: [40, 25],
    thicknessMm: 1.6,
    loops: 1,
    holes: [
      [3.2, 3, -3, "NPTH", "BOARD", "MTG"],
      [0.8, 28.75, -12.5, "PTH", "C7", "PIN"],
    ],
    instances: {
      C7: [30, -12.5, 0, "TOP", "ECAD"],
      U3: [20, -10, -45, "BOTTOM", "ECAD"],
    },
    parts: {
      // idfcyl writes a cylinder as its centre and one rim point: the part is 5 mm across.
      "D5.000_H10.000_Z0.800::CYLV_MM_RAD": [10.8, 5, 5],
      "W250_L150_H50_C20::RECTIN": [50 * THOU, 250 * THOU, 150 * THOU],
    },
    sections: [["placeKeepout", 3], ["placeKeepout", 3]],
    warnings: [],
  },
  {
    name: "a round MM board with a round cut-out",
    emn: "round-mm.emn",
    emp: null,
    units: "MM",
    size: [80, 80],
    thicknessMm: 1,
    loops: 2,
    holes: [],
    instances: { D1: [60, 50, 180, "TOP", "PLACED"] },
    parts: { "XPGWHT::LED_3535": [undefined, undefined, undefined] },
    sections: [],
    warnings: [],
  },
];

describe.each(CASES)("$name", (c) => {
  const emnText = fixture(c.emn);
  const empText = c.emp === null ? null : fixture(c.emp);
  const { project } = buildIdfProjectFromTexts(emnText, empText);
  const { board } = project;

  it("has the board's unit, size, thickness, loops and holes in millimetres", () => {
    expect(project.metadata.units).toBe(c.units);
    expect(board.stats?.width).toBeCloseTo(c.size[0], 9);
    expect(board.stats?.height).toBeCloseTo(c.size[1], 9);
    expect(board.thicknessMm).toBeCloseTo(c.thicknessMm, 9);
    expect(board.outlineLoops).toHaveLength(c.loops);
    expect(board.drilledHoles).toHaveLength(c.holes.length);
    board.drilledHoles.forEach((h, i) => {
      const [dia, x, y, plating, assoc, type] = c.holes[i];
      expect([h.dia, h.x, h.y]).toEqual([expect.closeTo(dia, 9), expect.closeTo(x, 9), expect.closeTo(y, 9)]);
      expect([h.plating, h.assoc, h.type]).toEqual([plating, assoc, type]);
    });
    expect((board.sections ?? []).map((s) => [s.kind, s.lines.length])).toEqual(c.sections);
  });

  it("places every part at its position, rotation, side and status", () => {
    expect(Object.keys(project.instances)).toEqual(Object.keys(c.instances));
    for (const [refDes, [x, y, rotation, side, status]] of Object.entries(c.instances)) {
      const instance = project.instances[refDes];
      expect([instance.x, instance.y]).toEqual([expect.closeTo(x, 9), expect.closeTo(y, 9)]);
      expect([instance.rotation, instance.side, instance.placementStatus]).toEqual([rotation, side, status]);
    }
  });

  it("gives the parts their library heights and outline sizes", () => {
    expect(Object.keys(project.parts).sort()).toEqual(Object.keys(c.parts).sort());
    for (const [id, [height, length, width]] of Object.entries(c.parts)) {
      const part = project.parts[id];
      const facts = [part.heightMm, part.lengthMm, part.widthMm];
      expect(facts).toEqual([height, length, width].map((v) => (v === undefined ? undefined : expect.closeTo(v, 9))));
    }
  });

  it("reports no errors, only the sections this reader does not take", () => {
    const emn = parseEmn(emnText);
    expect((emn.diagnostics ?? []).map((d) => d.code)).toEqual(c.warnings);
    if (empText !== null) expect(parseEmpDetailed(empText).diagnostics).toEqual([]);
  });
});

it("writes an associated part with a blank in quotes, so the hole line reads back the same", () => {
  const hole = parseDrilledHoleLine('40.0 1100.0 1500.0 PTH "Q 1" PIN ECAD')!;
  expect(formatDrilledHoleLine(hole)).toBe('40.000000 1100.000000 1500.000000 PTH "Q 1" PIN ECAD');
  expect(parseDrilledHoleLine(formatDrilledHoleLine(hole))).toEqual(hole);
});
