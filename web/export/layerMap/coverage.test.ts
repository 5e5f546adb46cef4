// The coverage ratio of crafted features whose copper area is known by hand, written once in
// millimetres and once in inches (symbols in microns and mils, one symbol in the other unit).
import { describe, expect, it } from "vitest";

import { encodeText, readArchive } from "@/import/archive";
import { writeArchive } from "@/import/archive/write";
import { createEmptyPcbProject } from "@/project/create";

import { exportMaterialMapFromCanonicalProject } from "./materialMap";

const W = 20;
const H = 10;

/** The copper the crafted TOP layer holds, in mm², feature by feature. */
const AREA = {
  rectPad: 2 * 1 - Math.PI * 0.45 ** 2, // 2 x 1 mm, less an N pad of 0.9 mm across
  roundedPad: 4 - (4 - Math.PI) * 0.5 ** 2 - Math.PI * 0.3 ** 2, // 2 x 2 mm, corners of 0.5 mm, drilled 0.6 mm
  line: 4 * 1 + Math.PI * 0.5 ** 2, // 4 mm long, 1 mm round pen
  arc: 2 * 0.2 * (Math.PI / 2) + Math.PI * 0.1 ** 2, // a quarter turn of radius 2 mm, 0.2 mm pen
  surface: 16 - Math.PI, // 4 x 4 mm less a hole of 1 mm radius
  userSymbol: 1, // a 1 x 1 mm pad of the job's own symbol
  turnedPad: 0.5 * 4, // 4 x 0.5 mm turned upright by orientation 1; unturned it would cross the edge
  tiltedPad: 1, // 1 x 1 mm at 45 degrees
};
const EXPECTED = Object.values(AREA).reduce((a, b) => a + b, 0) / (W * H);

/** One layout in the file's units: `c` writes a length in millimetres as a coordinate, `s` as a symbol size. */
function features(unit: "MM" | "INCH"): string {
  const c = (mm: number) => String(unit === "MM" ? mm : mm / 25.4);
  const s = (mm: number) => String(unit === "MM" ? mm * 1000 : mm / 0.0254);
  // The N pad's symbol states the other unit.
  const other = unit === "MM" ? `r${0.9 / 0.0254} I` : "r900 M";
  return [
    `UNITS=${unit}`,
    "#",
    `$0 rect${s(2)}x${s(1)}`,
    `$1 rect${s(2)}x${s(2)}xr${s(0.5)}`,
    `$2 r${s(1)}`,
    "$3 my_pad",
    `$4 ${other}`,
    `$5 r${s(0.2)}`,
    `$6 rect${s(4)}x${s(0.5)}`,
    `$7 s${s(1)}`,
    "#",
    `P ${c(3)} ${c(3)} 0 P 0 0;0=1`,
    `P ${c(3)} ${c(3)} 4 N 0 0`,
    `P ${c(7)} ${c(3)} 1 P 0 0`,
    `L ${c(10)} ${c(2)} ${c(14)} ${c(2)} 2 P 0`,
    `A ${c(7)} ${c(7)} ${c(5)} ${c(9)} ${c(5)} ${c(7)} 5 P 0 N`,
    "S P 0",
    `OB ${c(11)} ${c(5)} I`,
    `OS ${c(15)} ${c(5)}`,
    `OS ${c(15)} ${c(9)}`,
    `OS ${c(11)} ${c(9)}`,
    `OS ${c(11)} ${c(5)}`,
    "OE",
    `OB ${c(14)} ${c(7)} H`,
    `OC ${c(14)} ${c(7)} ${c(13)} ${c(7)} Y`,
    "OE",
    "SE",
    `P ${c(17)} ${c(3)} 3 P 0 0`,
    `P ${c(19.5)} ${c(5)} 6 P 0 1`,
    `P ${c(17.5)} ${c(7.5)} 7 P 0 8 45`,
  ].join("\n");
}

/** The job's own symbol: a 1 x 1 mm square whose centre lies 0.5 mm right of its origin. */
const USER_SYMBOL = "UNITS=INCH\n$0 s39.37007874\n#\nP 0.019685039 0 0 P 0 0\n";

const MATRIX = [
  ["TOP", "SIGNAL", 1, "", ""],
  ["D_TOP", "DRILL", 2, "TOP", "TOP"],
  ["INNER", "SIGNAL", 3, "", ""],
  ["D_INNER", "DRILL", 4, "INNER", "INNER"],
]
  .map(([name, type, row, from, to]) => `LAYER {\n ROW=${row}\n CONTEXT=BOARD\n TYPE=${type}\n NAME=${name}\n POLARITY=POSITIVE\n START_NAME=${from}\n END_NAME=${to}\n}\n`)
  .join("\n");

async function ratioOf(unit: "MM" | "INCH"): Promise<number> {
  const project = createEmptyPcbProject();
  project.board.outlineLoops = [[{ id: 1, x: 0, y: 0 }, { id: 2, x: W, y: 0 }, { id: 3, x: W, y: H }, { id: 4, x: 0, y: H }]];
  project.board.stackup = { source: "matrix", warnings: [], layers: [{ id: "t", name: "TOP", order: 0, type: "signal", side: "TOP" }] };
  const drill = (x: number, y: number) => `UNITS=MM\n$0 r600\nP ${x} ${y} 0 P 0 0\n`;
  const archive = await writeArchive(
    [
      { path: "job/matrix/matrix", data: encodeText(MATRIX) },
      { path: "job/symbols/my_pad/features", data: encodeText(USER_SYMBOL) },
      { path: "job/steps/pcb/layers/top/features", data: encodeText(features(unit)) },
      // The hole through TOP cuts the rounded pad; the one that spans only INNER leaves the rectangle whole.
      { path: "job/steps/pcb/layers/d_top/features", data: encodeText(drill(7, 3)) },
      { path: "job/steps/pcb/layers/d_inner/features", data: encodeText(drill(3.7, 3)) },
    ],
    "job.tgz",
  );
  const result = await exportMaterialMapFromCanonicalProject({ project, odbFile: { name: "job.tgz", arrayBuffer: async () => archive.slice().buffer } });
  const bytes = new Uint8Array(await result.blob.arrayBuffer());
  const entries = await readArchive({ name: "map.zip", arrayBuffer: async () => bytes.buffer });
  const row = new TextDecoder().decode(entries.find((e) => e.path === "layer_map.csv")!.data).split("\n")[1].split(",");
  expect(row[9]).toBe("odb_geometry");
  expect(result.approximatedLayers).toEqual([]);
  return Number(row[8]);
}

describe("layer map coverage of crafted features", () => {
  it.each(["MM", "INCH"] as const)("measures the copper of a %s file to 0.001", async (unit) => {
    expect(Math.abs((await ratioOf(unit)) - EXPECTED)).toBeLessThan(0.001);
  });
});
