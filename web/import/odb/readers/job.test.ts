import { describe, expect, it } from "vitest";

import { entriesOf } from "../__fixtures__/archive";
import { TWO_STEP_JOB, TWO_STEP_MATRIX } from "../__fixtures__/twoSteps";
import { layerFeatureEntries, odbJobFolder, resolveOdbStep } from "./job";
import { readOdbBoardLayers } from "./matrix";

const TWO_STEPS = Object.keys(TWO_STEP_JOB);

describe("the board step of a job", () => {
  it.each([
    ["the stored step", TWO_STEPS, "pcb_a", "pcb_a"],
    ["the stored step spelled in another case, as the archive spells it", TWO_STEPS, "PCB_A", "pcb_a"],
    ["the stored step, even where the import would choose another", TWO_STEPS, "PCB_B", "PCB_B"],
    ["the import's choice without a stored step", TWO_STEPS, undefined, "pcb_a"],
    ["the import's choice when the archive lacks the stored step", TWO_STEPS, "gone", "pcb_a"],
    ["the import's choice over placement files, not over steps that hold only layers", ["steps/pcb/layers/top/features", "steps/unit_b/eda/data.Z"], undefined, "unit_b"],
    ["the best-scored step of a job without placement files", ["j/steps/panel/layers/top/features", "j/steps/pcb/layers/top/features"], undefined, "pcb"],
    ["none for an archive without steps", ["misc/info"], undefined, undefined],
  ])("is %s", (_, paths, stored, expected) => {
    expect(resolveOdbStep(paths, stored)).toBe(expected);
  });

  it("gives the step's features files by layer, and no other step's", () => {
    const layers = layerFeatureEntries(entriesOf(TWO_STEP_JOB), "pcb_a");
    expect([...layers.keys()]).toEqual(["top", "gnd", "bottom", "holes"]);
    expect(layers.get("top")!.map((e) => e.path)).toEqual(["job/steps/pcb_a/layers/top/features"]);
  });
});

describe("the job folder", () => {
  it.each([
    [["odb/misc/info", "odb/matrix/matrix"], "odb/"],
    [["a/b/Matrix/Matrix"], "a/b/"],
    [["matrix/matrix", "steps/pcb/profile"], ""],
    [["x/y/steps/pcb/profile"], "x/y/"],
    [["readme.txt"], ""],
  ])("of %j is %j", (paths, folder) => {
    expect(odbJobFolder(paths)).toBe(folder);
  });
});

describe("the matrix's board layers", () => {
  it("reads blocks and keys in any case and skips comment lines", () => {
    const layers = readOdbBoardLayers(entriesOf({ "job/matrix/matrix": TWO_STEP_MATRIX }));
    expect([...layers.values()].map(({ fields: _, ...l }) => l)).toEqual([
      { name: "top", row: 1, type: "SIGNAL", negative: false, startName: "", endName: "" },
      { name: "gnd", row: 2, type: "POWER_GROUND", negative: true, startName: "", endName: "" },
      { name: "bottom", row: 3, type: "SIGNAL", negative: false, startName: "", endName: "" },
      { name: "holes", row: 4, type: "DRILL", negative: false, startName: "top", endName: "bottom" },
    ]);
    expect([...layers.get("gnd")!.fields.keys()]).toEqual(["ROW", "CONTEXT", "TYPE", "POLARITY", "NAME"]);
  });

  it("has no board layers without a matrix", () => {
    expect(readOdbBoardLayers(entriesOf({ "job/misc/info": "" })).size).toBe(0);
  });
});
