import { describe, expect, it } from "vitest";

import { commonPower, fillPanelForm, panelFormKey } from "./panelForm";
import { formatFixed, readNumber, readText } from "./valueReaders";

describe("readNumber", () => {
  it.each<[unknown, number | undefined]>([
    [undefined, undefined],
    ["", undefined],
    ["   ", 0],
    [" 1.5 ", 1.5],
    ["-2", -2],
    ["+.5", 0.5],
    ["5.", 5],
    ["1e3", 1000],
    ["2.5E-1", 0.25],
    ["1.2x", undefined],
    ["1.2.3", undefined],
    [".", undefined],
    ["e5", undefined],
    ["0x10", undefined],
    ["Infinity", undefined],
    ["1e999", undefined],
    [3, 3],
    [Number.NaN, undefined],
  ])("reads %j as %s", (value, expected) => {
    expect(readNumber(value)).toBe(expected);
  });

  it("reads text without its blanks, nothing when empty", () => {
    expect([readText("  a b "), readText("   "), readText(undefined)]).toEqual(["a b", undefined, undefined]);
  });

  it("shows a finite number with the decimals asked, else a dash", () => {
    expect([formatFixed(1.23456, 3), formatFixed(undefined, 3), formatFixed(Number.POSITIVE_INFINITY, 2)]).toEqual(["1.235", "-", "-"]);
  });
});

describe("the panel form", () => {
  const at = (power?: number) => ({ refDes: "R", partId: "p", x: 0, y: 0, rotation: 0, side: "TOP" as const, active: true, visible: true, powerDissipationW: power });
  it.each([
    [[1, 1, 2], { mixed: true, text: "" }],
    [[0.5, 0.5], { mixed: false, text: "0.5" }],
    [[undefined, 3], { mixed: false, text: "3" }],
    [[undefined], { mixed: false, text: "" }],
  ])("the common power of %j is %j", (powers, expected) => {
    expect(commonPower(powers.map(at))).toEqual(expected);
  });

  it("fills defaults for the thermal options and leaves absent part values empty", () => {
    const form = fillPanelForm([], null, { partNumber: "X", packageType: "", heightMm: 1, thermal: undefined as never });
    expect(form).toMatchObject({ height: "1.000", partPower: "", timThicknessMm: "1", timMaterialName: "TIM-3", viaMaterialName: "Via-3810", active: true });
  });

  it("keys the refill on primary, part number and selection size", () => {
    expect(panelFormKey(null, null, 0)).toBe("none|||none|||0");
  });
});
