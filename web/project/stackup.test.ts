import { describe, expect, it } from "vitest";
import {
  buildDefaultStackup,
  defaultLayerCover,
  defaultLayerMaterial,
  defaultLayerThickness,
  normalizeStackupLayerType,
} from "./stackup";

function dielectrics(thickness: number) {
  const layers = buildDefaultStackup(thickness).layers;
  return { prepreg: layers[1].thickness!, core: layers[3].thickness!, lastPrepreg: layers[5].thickness! };
}

describe("buildDefaultStackup", () => {
  it.each([
    { thickness: 1.6, prepreg: 0.2, core: 1.06, total: 1.6 },
    { thickness: 0, prepreg: 0.2, core: 1.06, total: 1.6 },
    { thickness: -2, prepreg: 0.2, core: 1.06, total: 1.6 },
    { thickness: Number.NaN, prepreg: 0.2, core: 1.06, total: 1.6 },
    { thickness: "1.0" as unknown as number, prepreg: 0.2, core: 1.06, total: 1.6 },
    { thickness: 0.6, prepreg: 0.2, core: 0.06, total: 0.6 },
    { thickness: 0.59, prepreg: 0.2, core: 0.05, total: 0.59 },
    { thickness: 0.58, prepreg: 0.11, core: 0.22, total: 0.58 },
    { thickness: 0.5, prepreg: 0.09, core: 0.18, total: 0.5 },
    { thickness: 0.2, prepreg: 0.05, core: 0.1, total: 0.34 },
  ])("for $thickness mm gives prepregs $prepreg, core $core, total $total", ({ thickness, prepreg, core, total }) => {
    const got = dielectrics(thickness);
    expect(got.prepreg).toBeCloseTo(prepreg, 12);
    expect(got.lastPrepreg).toBeCloseTo(prepreg, 12);
    expect(got.core).toBeCloseTo(core, 12);
    expect(buildDefaultStackup(thickness).totalThickness).toBeCloseTo(total, 12);
  });

  it("lays out seven default layers top to bottom", () => {
    const stackup = buildDefaultStackup(1.6);
    expect(stackup.source).toBe("default");
    expect(stackup.warnings).toEqual([]);
    expect(stackup.layers.map((l) => [l.id, l.name, l.order, l.type, l.side, l.material, l.coverPercent, l.source])).toEqual([
      ["default_stackup_layer_1", "Signal_1_Top", 1, "signal", "TOP", "Copper", 20, "default"],
      ["default_stackup_layer_2", "Prepreg_2", 2, "dielectric", "INNER", "FR4", 0, "default"],
      ["default_stackup_layer_3", "Plane_3_GND", 3, "power", "INNER", "Copper", 90, "default"],
      ["default_stackup_layer_4", "Core_4", 4, "dielectric", "INNER", "FR4", 0, "default"],
      ["default_stackup_layer_5", "Plane_5_PWR", 5, "power", "INNER", "Copper", 90, "default"],
      ["default_stackup_layer_6", "Prepreg_6", 6, "dielectric", "INNER", "FR4", 0, "default"],
      ["default_stackup_layer_7", "Signal_7_Bottom", 7, "signal", "BOTTOM", "Copper", 20, "default"],
    ]);
    expect(stackup.layers.filter((l) => l.type !== "dielectric").every((l) => l.thickness === 0.035)).toBe(true);
    expect(stackup.layers.every((l) => !("raw" in l) && !("er" in l) && !("copperThickness" in l))).toBe(true);
  });
});

describe("editor layer types", () => {
  it.each([
    ["signal", "signal", "Copper", 0.035, 20],
    ["ground", "power", "Copper", 0.035, 90],
    ["plane", "power", "Copper", 0.035, 90],
    ["mask", "soldermask", "Solder Mask", 0.02, 0],
    ["silkscreen", "dielectric", "FR4", 0.2, 0],
    ["anything", "dielectric", "FR4", 0.2, 0],
  ])("%s maps to %s with its defaults", (type, editorType, material, thickness, cover) => {
    expect(normalizeStackupLayerType(type)).toBe(editorType);
    expect([defaultLayerMaterial(type), defaultLayerThickness(type), defaultLayerCover(type)]).toEqual([material, thickness, cover]);
  });
});
