import { describe, expect, it } from "vitest";
import { createDefaultPartThermal, createEmptyPcbProject } from "./create";
import type { PcbProject } from "./types";
import { linearUnitToMmScale, scaleIdfOutlineLine, scalePcbProjectToMm } from "./units";

describe("linearUnitToMmScale", () => {
  it.each([
    ["mil", 0.0254],
    ["THOU", 0.0254],
    [" inch ", 25.4],
    ["in", 25.4],
    ["microns", 0.001],
    ["Micron", 0.001],
    ["UM", 0.001],
    ["\u00b5m", 0.001],
    ["\u00b5M", 0.001],
    ["cm", 1],
    ["MM", 1],
    ["", 1],
    [undefined, 1],
  ])("%j gives %s", (word, factor) => {
    expect(linearUnitToMmScale(word)).toBe(factor);
  });
});

function thouProject(): PcbProject {
  const project = createEmptyPcbProject();
  project.board = {
    outlineLoops: [[{ x: 100, y: 0, id: 0 }, { x: 0, y: 100, id: 0, angle: 90, arcCenterX: 50, arcCenterY: 50 }]],
    drilledHoles: [{ dia: 40, x: 10, y: 20, plating: "PTH", assoc: "BOARD", type: "MTG", owner: "UNOWNED" }],
    thicknessMm: 62,
    stats: { width: 100, height: 100 },
    sections: [{ kind: "placeKeepout", owner: "MCAD", lines: ["0 100.000000 -50.000000 0.000000", "TOP 250.0", "note"] }],
    stackup: {
      source: "default",
      totalThickness: 62,
      layers: [{ id: "l1", name: "L1", order: 1, type: "signal", thickness: 2, er: 4.5 }],
      warnings: [],
    },
  };
  project.parts["P::PKG"] = {
    partNumber: "P",
    packageType: "PKG",
    lengthMm: 100,
    heightMm: 50,
    geometry: [[{ x: 10, y: 10, angle: 45 }]],
    thermal: createDefaultPartThermal(),
  };
  project.instances["U1"] = {
    refDes: "U1", partId: "P::PKG", x: 1000, y: 500, z: 10, rotation: 90, side: "TOP", active: true, visible: true,
  };
  return project;
}

describe("scalePcbProjectToMm", () => {
  it("converts every length of a THOU board and leaves angles and the interface material alone", () => {
    const project = thouProject();
    scalePcbProjectToMm(project, "THOU");
    const { board } = project;
    expect(board.drilledHoles[0].dia).toBeCloseTo(1.016, 12);
    expect(board.thicknessMm).toBeCloseTo(1.5748, 12);
    expect(board.stats!.width).toBeCloseTo(2.54, 12);
    expect(board.outlineLoops[0][1]).toMatchObject({ angle: 90, id: 0 });
    expect(board.outlineLoops[0][1].arcCenterX).toBeCloseTo(1.27, 12);
    expect(board.stackup!.layers[0].thickness).toBeCloseTo(0.0508, 12);
    expect(board.stackup!.layers[0].er).toBe(4.5);
    expect(board.stackup!.totalThickness).toBeCloseTo(1.5748, 12);
    const part = project.parts["P::PKG"];
    expect(part.lengthMm).toBeCloseTo(2.54, 12);
    expect(part.widthMm).toBeUndefined();
    expect(part.geometry![0][0]).toMatchObject({ angle: 45 });
    expect(part.geometry![0][0].x).toBeCloseTo(0.254, 12);
    expect(part.thermal.tim.thicknessMm).toBe(1);
    const instance = project.instances["U1"];
    expect([instance.x, instance.y, instance.rotation]).toEqual([25.4, 12.7, 90]);
    expect(instance.z).toBeCloseTo(0.254, 12);
  });

  it("scales keep-out outline records with the board and keeps other lines", () => {
    const project = thouProject();
    scalePcbProjectToMm(project, "THOU");
    expect(project.board.sections![0].lines).toEqual(["0 2.540000 -1.270000 0.000000", "TOP 250.0", "note"]);
  });

  it("changes nothing for millimetres", () => {
    const project = thouProject();
    const before = JSON.stringify(project);
    scalePcbProjectToMm(project, "MM");
    expect(JSON.stringify(project)).toBe(before);
  });

  it.each([
    ["1 10 20 45", "1 254.000000 508.000000 45"],
    ["  0 1 2  ", "0 25.400000 50.800000"],
    ["-1 10 20 0", "-1 10 20 0"],
    ["0 x 20 0", "0 x 20 0"],
    ["0 10", "0 10"],
  ])("outline record %j in inches becomes %j", (line, scaled) => {
    expect(scaleIdfOutlineLine(line, 25.4)).toBe(scaled);
  });
});
