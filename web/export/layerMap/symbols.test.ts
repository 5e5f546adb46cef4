import { describe, expect, it } from "vitest";

import { countSet, fineRasterFor } from "./coverageRaster";
import { ShapeGroup, type Shape } from "./shapes";
import { standardSymbolShape } from "./symbols";

const MICRONS = 0.001;
const MILS = 0.0254;

function areaOf(shape: Shape): number {
  const r = fineRasterFor(-4, -4, 4, 4);
  shape.draw(r, 1, 0, 0);
  return countSet(r.cells) * r.cellX * r.cellY;
}

const oval = (w: number, h: number) => (Math.max(w, h) - Math.min(w, h)) * Math.min(w, h) + (Math.PI * Math.min(w, h) ** 2) / 4;

describe("standard symbols", () => {
  // Areas in mm² of the symbols of a millimetre job (sizes in microns).
  it.each([
    ["r1000", Math.PI * 0.25],
    ["s1000", 1],
    ["rect2000x1000", 2],
    ["rect2000x1000xr250", 2 - (4 - Math.PI) * 0.0625],
    ["rect2000x1000xr250x13", 2 - 2 * (1 - Math.PI / 4) * 0.0625],
    ["rect2000x1000xc250", 2 - 4 * 0.5 * 0.0625],
    ["oval3000x1000", oval(3, 1)],
    ["oval1000x3000", oval(1, 3)],
    ["di2000x1000", 1],
    ["oct2000x2000x500", 4 - 4 * 0.5 * 0.25],
    ["donut_r2000x1000", Math.PI * (1 - 0.25)],
    ["donut_s2000x1000", 3],
    ["donut_sr2000x1000", 4 - Math.PI * 0.25],
    ["donut_rc3000x2000x250", 6 - 2.5 * 1.5],
    ["donut_o3000x1000x250", oval(3, 1) - oval(2.5, 0.5)],
    ["ths2000x1000x0x4x200", Math.PI * 0.75 - 4 * 0.2 * 0.5],
    ["thr2000x1000x45x4x200", Math.PI * 0.75 - 4 * 0.2 * 0.5],
    ["s_ths2000x1600x0x4x200", 4 - 2.56 - 4 * 0.2 * 0.2],
    ["rc_ths3000x2000x0x4x200x250", 6 - 2.5 * 1.5 - 4 * 0.2 * 0.25],
    ["hex_l2000x1000x500", 2 - 4 * 0.125],
    ["hex_s1000x2000x500", 2 - 4 * 0.125],
    ["tri2000x1000", 1],
    ["el2000x1000", Math.PI * 0.5],
    ["bfr2000", Math.PI / 2],
    ["bfs2000", 2],
    ["hplate2000x1000x500", 2 - 0.25],
    ["cross2000x2000x500x500x1000x1000xr", 2 - 0.25],
    ["oval_h2000x1000", 1.5 + Math.PI * 0.125],
    ["null100", 0],
  ])("%s covers %f mm²", (name, area) => {
    const shape = standardSymbolShape(name, MICRONS, 0.001);
    expect(shape).not.toBeNull();
    expect(Math.abs(areaOf(shape!) - area)).toBeLessThan(0.003 + area * 0.002);
  });

  it.each([
    ["R10", MILS, Math.PI * 0.127 ** 2],
    ["rect100x50", MILS, 2.54 * 1.27],
    ["rect1.5x2", 1, 3],
  ])("%s in units of %f mm covers %f mm²", (name, unit, area) => {
    expect(areaOf(standardSymbolShape(name, unit, 0.001)!)).toBeCloseTo(area, 2);
  });

  it.each(["", "foo", "rect", "r", "rectx10", "r-5", "r1e999", "moire10x10x2x1x20x0"])("gives no shape for %j", (name) => {
    expect(standardSymbolShape(name, MICRONS, 0.001)).toBeNull();
  });

  it.each([
    [{ mirror: false, angleCw: 90, scale: 1 }, { minX: -0.5, maxX: 0.5, minY: -1, maxY: 1 }],
    [{ mirror: false, angleCw: 0, scale: 2 }, { minX: -2, maxX: 2, minY: -1, maxY: 1 }],
    // A 2 x 1 mm rectangle off its origin: mirrored it lies left, turned a quarter clockwise below.
    [{ mirror: true, angleCw: 0, scale: 1, dx: 0, dy: 0 }, { minX: -4, maxX: -2, minY: -0.5, maxY: 0.5 }, 3],
    [{ mirror: false, angleCw: 90, scale: 1 }, { minX: -0.5, maxX: 0.5, minY: -4, maxY: -2 }, 3],
  ])("places a symbol by %j", (placement, bounds, offset = 0) => {
    const rect = standardSymbolShape("rect2000x1000", MICRONS, 0.001)!;
    const shape = offset ? rect.transformed({ mirror: false, angleCw: 0, scale: 1, dx: offset }).transformed(placement) : rect.transformed(placement);
    for (const [k, v] of Object.entries(bounds)) expect(shape.bounds[k as keyof typeof bounds], k).toBeCloseTo(v, 9);
  });

  it("draws what a user symbol erases as a hole in the symbol, not in the layer under it", () => {
    const r = fineRasterFor(-2, -2, 2, 2);
    standardSymbolShape("s3000", MICRONS, 0.001)!.draw(r, 1, 0, 0);
    const donut = new ShapeGroup([
      { shape: standardSymbolShape("r2000", MICRONS, 0.001)!, erase: false },
      { shape: standardSymbolShape("r1000", MICRONS, 0.001)!, erase: true },
    ]);
    donut.draw(r, 1, 0, 0);
    expect(countSet(r.cells) * r.cellX * r.cellY).toBeCloseTo(9, 2);
    donut.draw(r, 0, 0, 0);
    expect(countSet(r.cells) * r.cellX * r.cellY).toBeCloseTo(9 - Math.PI * 0.75, 2);
  });
});
