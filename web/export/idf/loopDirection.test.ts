import JSZip from "jszip";
import { describe, expect, it } from "vitest";

import { buildIdfProjectFromTexts } from "@/import/idf/importFlow";
import { odbArchive, SMALL_BOARD } from "@/import/odb/__fixtures__/archive";
import { parseOdbPreview } from "@/import/odb/browser/preview";
import { buildProjectFromOdbPreview, fillPartShapesFromSizes } from "@/import/odb/flow/buildProject";
import { normalizePcbProject } from "@/project/normalize";
import { localToBoardOffset } from "@/project/placement";
import type { PcbProject } from "@/project/types";
import { footprintLoopsOf } from "@/project/geometry/footprintLoops";
import { signedLoopArea } from "@/project/geometry/loops";

import { compareUtf8, extentCentre, hasTool, READERS_REQUIRED, readVrmlBodies, runIdf2vrml, withTempFolder } from "../testReaders";
import { closeIdfLoops, exportIdfFromCanonicalProject } from "./cleanedIdf";
import { orientIdfLoops, reverseIdfLoop, type IdfLoopPoint } from "./loopDirection";

const square: IdfLoopPoint[] = [{ x: 0, y: 0 }, { x: 2, y: 0 }, { x: 2, y: 2 }, { x: 0, y: 2 }, { x: 0, y: 0 }];
// A 2 × 2 square whose right side bulges out to a half circle of radius 1.
const bulged: IdfLoopPoint[] = [{ x: 0, y: 0 }, { x: 2, y: 0 }, { x: 2, y: 2, angle: 180 }, { x: 0, y: 2 }, { x: 0, y: 0 }];

describe("IDF loop directions", () => {
  it.each<[string, IdfLoopPoint[]]>([
    ["a square", square],
    ["a square with a half circle bulging out", bulged],
    ["a circle", [{ x: 1, y: 1 }, { x: 3, y: 1, angle: 360 }]],
    ["a circle of two half arcs", [{ x: 1, y: 0 }, { x: -1, y: 0, angle: 180 }, { x: 1, y: 0, angle: 180 }]],
  ])("turns %s the other way round, its area the same", (_name, loop) => {
    expect(signedLoopArea(reverseIdfLoop(loop))).toBeCloseTo(-signedLoopArea(loop), 12);
  });

  it("moves each angle, with its arc centre, to the segment's new end point and changes its sign", () => {
    const loop: IdfLoopPoint[] = [
      { x: 0, y: 0 },
      { x: 4, y: 0, angle: 0 },
      { x: 4, y: 2, angle: 90, arcCenterX: 4, arcCenterY: 1 },
      { x: 0, y: 2, angle: -30 },
      { x: 0, y: 0, angle: 0 },
    ];
    expect(reverseIdfLoop(loop)).toEqual([
      { x: 0, y: 0, angle: 0 },
      { x: 0, y: 2, angle: -0 },
      { x: 4, y: 2, angle: 30 },
      { x: 4, y: 0, angle: -90, arcCenterX: 4, arcCenterY: 1 },
      { x: 0, y: 0, angle: -0 },
    ]);
    expect(reverseIdfLoop(reverseIdfLoop(loop)).map((p) => [p.x, p.y, p.angle ?? 0])).toEqual(loop.map((p) => [p.x, p.y, p.angle ?? 0]));
  });

  it("runs the first loop counter-clockwise and every cut-out clockwise, whatever the source's directions", () => {
    const ccwCircle = [{ x: 1, y: 1 }, { x: 1.5, y: 1, angle: 360 }];
    const oriented = orientIdfLoops([reverseIdfLoop(bulged), ccwCircle, reverseIdfLoop(square), square]);
    expect(oriented.map((loop) => Math.sign(signedLoopArea(loop)))).toEqual([1, -1, -1, -1]);
    expect(oriented[0]).toEqual(reverseIdfLoop(reverseIdfLoop(bulged)));
    expect(oriented[1]).toEqual([{ x: 1, y: 1 }, { x: 1.5, y: 1, angle: -360 }]);
    // A loop that runs the right way keeps its points.
    expect(oriented[2]).toEqual(reverseIdfLoop(square));
  });
});

const readersMissing = !READERS_REQUIRED && !hasTool("idf2vrml", ["-h"]);

/**
 * A 50 × 30 mm board drawn clockwise, as layout tools write profiles, with its top right corner
 * rounded by a clockwise quarter arc of radius 10 and a counter-clockwise circle of radius 5 cut
 * out: 1500 − 100 + 25π − 25π = 1400 mm². The package outline in eda/data runs clockwise too.
 */
const CLOCKWISE_JOB: Record<string, string> = {
  ...SMALL_BOARD,
  "odb/steps/pcb/profile": "UNITS=MM\nS P 0\nOB 0 0 I\nOS 0 30\nOS 40 30\nOC 50 20 40 20 Y\nOS 50 0\nOS 0 0\nOE\nOB 20 15 H\nOC 20 15 15 15 N\nOE\nSE\n",
  "odb/steps/pcb/eda/data": SMALL_BOARD["odb/steps/pcb/eda/data"].replace(
    "OB -0.8 -0.4 I\nOS 0.8 -0.4\nOS 0.8 0.4\nOS -0.8 0.4\nOS -0.8 -0.4\nOE",
    "OB -0.8 -0.4 I\nOS -0.8 0.4\nOS 0.8 0.4\nOS 0.8 -0.1\nOS 0.5 -0.4\nOS -0.8 -0.4\nOE",
  ),
};

function boardArea(project: PcbProject): number {
  const [outer, ...cutOuts] = project.board.outlineLoops.map((loop) => Math.abs(signedLoopArea(loop)));
  return outer - cutOuts.reduce((sum, a) => sum + a, 0);
}

describe.skipIf(readersMissing)("the cleaned IDF of a clockwise ODB++ profile", () => {
  it("is read by idf2vrml without a word, with the board's area and every body in place", async () => {
    const name = "clockwise.tgz";
    const preview = await parseOdbPreview(await odbArchive(CLOCKWISE_JOB, name));
    const built = buildProjectFromOdbPreview(preview, "MM");
    fillPartShapesFromSizes(built, preview.components);
    built.metadata.sourceFileName = name;
    const project = normalizePcbProject(built);
    expect(signedLoopArea(closeIdfLoops(project.board.outlineLoops)[0])).toBeLessThan(0);
    expect(boardArea(project)).toBeCloseTo(1400, 6);

    const idf = await exportIdfFromCanonicalProject({ project, sourceFileName: name });
    const zip = await JSZip.loadAsync(new Uint8Array(await idf.blob.arrayBuffer()));
    const files = new Map<string, string>();
    for (const file of Object.keys(zip.files)) files.set(file, await zip.file(file)!.async("string"));
    const run = await withTempFolder("tobrisk-loops-", (folder) => runIdf2vrml(folder, files));
    // idf2vrml says only which files it reads and writes.
    expect(run.output.split("\n").filter((line) => line.trim() !== "" && !/: (Reading|Writing) file: '/.test(line))).toEqual([]);
    expect(run.status).toBe(0);

    const refs = Object.keys(project.instances).sort(compareUtf8);
    const bodies = readVrmlBodies(run.wrl);
    expect(bodies).toHaveLength(refs.length);
    refs.forEach((ref, k) => {
      const instance = project.instances[ref];
      const placed = footprintLoopsOf(project.parts[instance.partId]).flat().map((p) => {
        const o = localToBoardOffset(p.x, p.y, instance.rotation, instance.side, "odb");
        return { x: instance.x + o.x, y: instance.y + o.y };
      });
      const want = extentCentre(placed);
      const got = extentCentre(bodies[k]);
      expect(Math.hypot(got.x - want.x, got.y - want.y), ref).toBeLessThan(0.001);
    });

    const [emn, emp] = [...files.values()];
    const reread = buildIdfProjectFromTexts(emn, emp).project;
    expect(reread.board.outlineLoops.map((loop) => Math.sign(signedLoopArea(loop)))).toEqual([1, -1]);
    expect(boardArea(reread)).toBeCloseTo(1400, 4);
  }, 60_000);
});
