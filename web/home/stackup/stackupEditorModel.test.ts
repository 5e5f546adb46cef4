import { describe, expect, it } from "vitest";

import { buildDefaultStackup, type Stackup, type StackupLayer } from "@/project/stackup";

import {
  addLayer,
  buildAppliedStackup,
  changeLayerType,
  deleteLayer,
  formatLength,
  fromUnit,
  moveLayer,
  openEditor,
  readTypedNumber,
} from "./stackupEditorModel";

describe("units and typed numbers", () => {
  it.each([
    ["10", 10],
    [" 2.5mm", 2.5],
    ["-3", -3],
    [".5", 0.5],
    ["1e-1x", 0.1],
    ["abc", 0],
    ["", 0],
    ["Infinity", 0],
    ["1e999", 0],
  ])("reads %j as %d", (text, expected) => {
    expect(readTypedNumber(text)).toBe(expected);
  });

  it.each<[number | undefined, "mm" | "mil", string]>([
    [1.6, "mm", "1.6000"],
    [1.6, "mil", "62.9921"],
    [0.035, "mil", "1.3780"],
    [Number.NaN, "mm", ""],
    [undefined, "mil", ""],
  ])("shows %s mm in %s as %j", (mm, unit, text) => {
    expect(formatLength(mm, unit)).toBe(text);
  });

  it("stores 10 typed in mil as 0.254 mm", () => {
    expect(fromUnit(10, "mil")).toBeCloseTo(0.254, 12);
    expect(fromUnit(10, "mm")).toBe(10);
  });
});

describe("opening the editor", () => {
  it("without a stack-up shows the default layers for the hint, and the hint as board thickness", () => {
    const state = openEditor({ stackup: null, thicknessHintMm: 1.6, odbExplicitThicknessMm: null });
    expect(state.rows.map((r) => r.name)).toEqual(buildDefaultStackup(1.6).layers.map((l) => l.name));
    expect(state.rows.every((r) => r.source === "user")).toBe(true);
    expect(formatLength(state.pcbThicknessMm, "mm")).toBe("1.6000");
  });

  it("folds layer types and fills missing values from the type's defaults", () => {
    const stackup: Stackup = {
      source: "stackup",
      warnings: ["w"],
      layers: [
        { id: "a", name: "SST", order: 4, type: "silkscreen" },
        { id: "b", name: "GND", order: 9, type: "ground", material: "", thickness: 0.07, er: 4.2 },
      ],
    };
    const { rows } = openEditor({ stackup, thicknessHintMm: Number.NaN, odbExplicitThicknessMm: undefined });
    expect(rows).toEqual([
      { id: "a", name: "SST", order: 1, type: "dielectric", source: "user", thickness: 0.2, material: "FR4", coverPercent: 0 },
      { id: "b", name: "GND", order: 2, type: "power", source: "user", thickness: 0.07, material: "", coverPercent: 90, er: 4.2 },
    ]);
  });

  it.each([
    [2, 1.2, 2],
    [Number.NaN, 1.2, 1.2],
    [0, -1, 0.27],
  ])("with hint %s and archive thickness %s starts at %s mm", (hint, explicit, expected) => {
    const stackup: Stackup = { source: "user", warnings: [], layers: [{ id: "x", name: "x", order: 1, type: "dielectric", thickness: 0.27 }] };
    expect(openEditor({ stackup, thicknessHintMm: hint, odbExplicitThicknessMm: explicit }).pcbThicknessMm).toBeCloseTo(expected, 12);
  });
});

describe("editing rows", () => {
  const rows: StackupLayer[] = openEditor({ stackup: null, thicknessHintMm: 1.6, odbExplicitThicknessMm: null }).rows.slice(0, 3);

  it("adds a dielectric layer named by the new count", () => {
    expect(addLayer(rows, "new").at(-1)).toEqual({
      id: "new", name: "Layer_4", order: 4, type: "dielectric", side: "INNER", thickness: 0.2, coverPercent: 0, material: "FR4", source: "user",
    });
    expect(addLayer(rows).at(-1)!.id).not.toBe(addLayer(rows).at(-1)!.id);
  });

  it("a new type keeps material, thickness and cover, filling only what is missing", () => {
    expect(changeLayerType(rows[1], "signal")).toMatchObject({ type: "signal", material: "FR4", thickness: 0.2, coverPercent: 0 });
    expect(changeLayerType({ ...rows[1], material: "", thickness: Number.NaN }, "soldermask")).toMatchObject({ material: "Solder Mask", thickness: 0.02 });
  });

  it("moves and deletes renumber the order; the last layer cannot be deleted", () => {
    expect(moveLayer(rows, 0, 1).map((r) => [r.name, r.order])).toEqual([["Prepreg_2", 1], ["Signal_1_Top", 2], ["Plane_3_GND", 3]]);
    expect(moveLayer(rows, 0, -1).map((r) => r.name)).toEqual(rows.map((r) => r.name));
    expect(deleteLayer(rows, 0).map((r) => [r.name, r.order])).toEqual([["Prepreg_2", 1], ["Plane_3_GND", 2]]);
    expect(deleteLayer([rows[0]], 0)).toHaveLength(1);
  });
});

describe("apply", () => {
  const layer = (extra: Partial<StackupLayer>): StackupLayer => ({ id: "l", name: "L", order: 1, type: "dielectric", thickness: 0.1, coverPercent: 0, material: "FR4", ...extra });

  it.each<[Partial<StackupLayer>, Partial<StackupLayer>]>([
    [{ coverPercent: 150 }, { coverPercent: 100 }],
    [{ coverPercent: -5 }, { coverPercent: 0 }],
    [{ coverPercent: Number.NaN }, { coverPercent: 0 }],
    [{ thickness: -1 }, { thickness: 0 }],
    [{ thickness: Number.POSITIVE_INFINITY }, { thickness: 0 }],
    [{ material: "  Rogers  " }, { material: "Rogers" }],
    [{ material: " ", type: "signal" }, { material: "Copper" }],
  ])("cleans %j to %j", (row, expected) => {
    expect(buildAppliedStackup({ rows: [layer(row)], pcbThicknessMm: 1 }).stackup.layers[0]).toMatchObject(expected);
  });

  it("totals the layers and falls back to the total for a board thickness of 0", () => {
    const result = buildAppliedStackup({ rows: [layer({ thickness: 0.254 }), layer({ id: "m", thickness: 1 })], pcbThicknessMm: 0 });
    expect(result.stackup).toMatchObject({ source: "user", totalThickness: 1.254, warnings: [] });
    expect(result.stackup.layers.map((l) => [l.order, l.source])).toEqual([[1, "user"], [2, "user"]]);
    expect(result.pcbThicknessMm).toBeCloseTo(1.254, 12);
    expect(buildAppliedStackup({ rows: [layer({})], pcbThicknessMm: 1.6 }).pcbThicknessMm).toBe(1.6);
  });
});
