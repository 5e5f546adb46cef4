// ODB++ jobs in the styles other layout tools write (a job-named top folder, upper-case step and
// layer names, a panel step beside the board, inch units in either header form, profile arcs,
// attribute lists and properties on components), each checked against the board a user should get.

import { describe, expect, it } from "vitest";

import { odbArchive } from "../__fixtures__/archive";
import { parseOdbPreview } from "./preview";

const IN = 25.4;

const layer = (row: number, type: string, name: string) => `LAYER {\nROW=${row}\nCONTEXT=BOARD\nTYPE=${type}\nNAME=${name}\n}\n`;

/**
 * Allegro style: inch, upper-case names, a board step beside its panel, rounded corner and a round
 * cut-out, in a job folder whose name holds "top".
 */
const ALLEGRO_INCH: Record<string, string> = {
  "desktop_mb/matrix/matrix":
    "STEP {\nCOL=1\nNAME=MB_REV2\n}\nSTEP {\nCOL=2\nNAME=PANEL\n}\n" +
    layer(1, "COMPONENT", "COMP_+_TOP") +
    layer(2, "SIGNAL", "TOP") +
    layer(3, "DIELECTRIC", "CORE") +
    layer(4, "SIGNAL", "BOTTOM") +
    layer(5, "COMPONENT", "COMP_+_BOT") +
    layer(6, "DRILL", "DRILL"),
  "desktop_mb/misc/info": "UNITS=INCH\nJOB_NAME=mb_rev2\nODB_VERSION_MAJOR=7\nSAVE_APP=Allegro PCB Designer 17.4\n",
  "desktop_mb/misc/attrlist": "UNITS=INCH\n.board_thickness=0.062\n",
  "desktop_mb/steps/MB_REV2/profile":
    "UNITS=INCH\n#\n#Layer features\n#\nS P 0\nOB 0 0 I\nOS 3.9 0\nOC 4 0.1 3.9 0.1 N\nOS 4 2\nOS 0 2\nOS 0 0\nOE\nOB 2 1 H\nOC 2 1 2.1 1 Y\nOE\nSE\n",
  "desktop_mb/steps/MB_REV2/layers/COMP_+_TOP/components":
    "UNITS=INCH\n#\n@0 .comp_height\n@1 .comp_mount_type\n&0 smt\n#\n# CMP 0\nCMP 0 1.0 0.5 90.0 N U1 LM358 ;0=0.068,1=0\n" +
    "PRP PART_NUMBER 'LM358DR'\nPRP VALUE ''\nTOP 0 0.95 0.5 90.0 N 0 0 1\nTOP 1 1.05 0.5 90.0 N 1 0 2\n#\n# CMP 1\nCMP 1 2.0 1.5 0.0 N R5 RES_0603 ;0=0.02\n",
  "desktop_mb/steps/MB_REV2/layers/COMP_+_BOT/components": "UNITS=INCH\n@0 .comp_height\n# CMP 0\nCMP 1 3.0 1.0 270.0 M C9 RES_0603 ;0=0.02\n",
  "desktop_mb/steps/MB_REV2/eda/data":
    "HDR Allegro\nUNITS=INCH\nLYR TOP BOTTOM\n#\nNET GND\nSNT TOP T 0 0\nFID C 1 0\n#\n# PKG 0\nPKG SOIC8 0.05 -0.1 -0.08 0.1 0.08\nRC -0.1 -0.08 0.2 0.16\n" +
    "PIN 1 S -0.07 -0.1 0 E S\n#\n# PKG 1\nPKG RES_0603 0.06 -0.03 -0.015 0.03 0.015\nPIN 1 S -0.03 0 0 E S\n",
  "desktop_mb/steps/MB_REV2/layers/DRILL/tools": "UNITS=INCH\nTOOLS {\nNUM=1\nTYPE=NON_PLATED\nFINISH_SIZE=125.0\n}\n",
  "desktop_mb/steps/MB_REV2/layers/DRILL/features": "UNITS=INCH\n$0 r125\nP 0.2 0.2 0 P 0 0\nP 3.8 1.8 0 P 0 0\n",
  "desktop_mb/steps/PANEL/profile": "UNITS=INCH\nS P 0\nOB 0 0 I\nOS 10 0\nOS 10 8\nOS 0 8\nOS 0 0\nOE\nSE\n",
  "desktop_mb/steps/PANEL/layers/COMP_+_TOP/components": "UNITS=INCH\nCMP 0 1 1 0 N FID1 FID ;\n",
};

/** An older writer: the features and components headers say "U INCH" in place of UNITS=INCH. */
const SHORT_UNIT_LINE: Record<string, string> = {
  "j/steps/pcb/profile": "U INCH\nS P 0\nOB 0 0 I\nOS 2 0\nOS 2 1\nOS 0 1\nOS 0 0\nOE\nSE\n",
  "j/steps/pcb/layers/comp_+_top/components": "U INCH\nCMP 0 1.0 0.5 45 N R1 R0603 ;\n",
};

interface JobFacts {
  name: string;
  files: Record<string, string>;
  step: string;
  unit: string;
  size: [number, number];
  thickness: number;
  loops: number[];
  holes: [number, number, number][];
  components: [string, number, number, number, string, string, number | undefined][];
  issues: string[];
}

const CASES: JobFacts[] = [
  {
    name: "an Allegro-style inch job with a panel step",
    files: ALLEGRO_INCH,
    step: "MB_REV2",
    unit: "INCH",
    size: [4 * IN, 2 * IN],
    thickness: 0.062 * IN,
    // Closing points that repeat the first are not kept.
    loops: [5, 3],
    holes: [
      [3.175, 0.2 * IN, 0.2 * IN],
      [3.175, 3.8 * IN, 1.8 * IN],
    ],
    components: [
      ["U1", 1 * IN, 0.5 * IN, 90, "TOP", "LM358DR", 0.068 * IN],
      ["R5", 2 * IN, 1.5 * IN, 0, "TOP", "RES_0603", 0.02 * IN],
      ["C9", 3 * IN, 1 * IN, 270, "BOTTOM", "RES_0603", 0.02 * IN],
    ],
    issues: [],
  },
  {
    name: "an inch job whose headers are U lines",
    files: SHORT_UNIT_LINE,
    step: "pcb",
    unit: "INCH",
    size: [2 * IN, 1 * IN],
    thickness: 0,
    loops: [4],
    holes: [],
    components: [["R1", 1 * IN, 0.5 * IN, 45, "TOP", "R0603", undefined]],
    issues: ["STACKUP_MISSING", "DRILL_HOLES_MISSING"],
  },
];

describe.each(CASES)("$name", (c) => {
  it("gives the board's outline, size, thickness and holes in millimetres", async () => {
    const r = await parseOdbPreview(await odbArchive(c.files), { rotationMode: "raw" });
    expect(r.debug).toMatchObject({ sourceStep: c.step, detectedUnit: c.unit });
    expect(r.boardOutline.map((loop) => loop.length)).toEqual(c.loops);
    expect(r.pcbStats.width).toBeCloseTo(c.size[0], 9);
    expect(r.pcbStats.height).toBeCloseTo(c.size[1], 9);
    expect(r.pcbStats.thickness).toBeCloseTo(c.thickness, 9);
    expect(r.drilledHoles.map((h) => [h.dia, h.x, h.y])).toEqual(c.holes.map((h) => h.map((v) => expect.closeTo(v, 9))));
    expect(r.debug.diagnostics.issues.map((i) => i.code)).toEqual(c.issues);
  });

  it("places the board step's components with side, rotation, part number and height", async () => {
    const r = await parseOdbPreview(await odbArchive(c.files), { rotationMode: "raw" });
    const facts = r.components.map((p) => [p.refDes, p.x, p.y, p.rotation, p.side, p.partNumber, p.height]);
    expect(facts).toEqual(
      c.components.map(([ref, x, y, rotation, side, pn, height]) => [
        ref,
        expect.closeTo(x, 9),
        expect.closeTo(y, 9),
        rotation,
        side,
        pn,
        height === undefined ? undefined : expect.closeTo(height, 9),
      ]),
    );
  });
});
