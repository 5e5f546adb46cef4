import { describe, expect, it } from "vitest";

import type { MaterialRecord } from "@/project/libraryRecords";
import {
  EMPTY_MATERIAL_FORM,
  conductivityText,
  isLocalAbsolutePath,
  materialFormToInput,
  materialToForm,
  pageCount,
  pageLinks,
  pageRange,
  parentFolderOf,
  partFormToInput,
  switchConductivityMode,
} from "./pageModel";

const E = "ellipsis";

function material(k: number, kh: number | null, kv: number | null): MaterialRecord {
  return { id: 5, name: "M", thermalConductivity: k, thermalConductivityHorizontal: kh, thermalConductivityVertical: kv,
    density: 1, specificHeat: 2, emissivity: 0.5, notes: null, createdAt: "", updatedAt: "" };
}

describe("library page rules", () => {
  it.each([
    { page: 5, count: 8, links: [1, E, 4, 5, 6, E, 8] },
    { page: 1, count: 8, links: [1, 2, E, 8] },
    { page: 8, count: 8, links: [1, E, 7, 8] },
    { page: 3, count: 8, links: [1, 2, 3, 4, E, 8] },
    { page: 4, count: 7, links: [1, 2, 3, 4, 5, 6, 7] },
    { page: 1, count: 1, links: [1] },
  ])("links of page $page of $count", ({ page, count, links }) => {
    expect(pageLinks(page, count)).toEqual(links);
  });

  it("counts pages and ranges over the list", () => {
    expect([pageCount(0, 25), pageCount(200, 25), pageCount(201, 25)]).toEqual([1, 8, 9]);
    expect(pageRange(1, 25, 0)).toEqual({ first: 0, last: 0 });
    expect(pageRange(8, 25, 190)).toEqual({ first: 176, last: 190 });
  });

  it.each([
    ["C:\\data\\models\\fan.step", "C:\\data\\models"],
    ["/home/u/.tobrisk/thermal-models/a.step", "/home/u/.tobrisk/thermal-models"],
    ["/models/", null],
    ["fan.step", null],
    ["/fan.step", null],
  ])("parent folder of %s", (path, parent) => {
    expect(parentFolderOf(path)).toBe(parent);
  });

  it.each([
    ["/home/u/m.step", true],
    ["C:\\m.step", true],
    ["https://example.com/m.step", false],
    ["javascript:alert(1)", false],
    ["\\\\server\\share\\m.step", false],
    ["relative/m.step", false],
  ])("opens only local absolute model paths: %s", (path, allowed) => {
    expect(isLocalAbsolutePath(path)).toBe(allowed);
  });

  it("saves a part form trimmed, keeping the stored keys it carries", () => {
    expect(
      partFormToInput({ id: 3, rja: 40, partNumber: " U1 ", vendorCode: "  ", description: " d ", power: 0, createdAt: "x" }),
    ).toEqual({ id: 3, rja: 40, partNumber: "U1", description: "d", power: 0, createdAt: "x" });
  });

  it("shows and edits directional conductivity", () => {
    expect(conductivityText(material(0.3, null, null))).toBe("0.3");
    expect(conductivityText(material(10, 38, 10))).toBe("38/10");
    expect(materialToForm(material(0.3, null, null)).conductivityMode).toBe("isotropic");
    expect(materialToForm(material(10, 38, 10)).conductivityMode).toBe("bidirectional");
    const form = { ...EMPTY_MATERIAL_FORM, thermalConductivity: "5", thermalConductivityVertical: "2" };
    expect(switchConductivityMode(form, "bidirectional")).toMatchObject({
      thermalConductivityHorizontal: "5", thermalConductivityVertical: "2" });
    expect(switchConductivityMode(form, "isotropic")).toBe(form);
  });

  it.each([
    { name: "blank name", form: { name: "  ", thermalConductivity: "1" }, alert: "Material name is required" },
    { name: "no k", form: { name: "A" }, alert: "k Isotropic is required" },
    { name: "no vertical", form: { name: "A", conductivityMode: "bidirectional", thermalConductivityHorizontal: "38" },
      alert: "k Horizontal and k Vertical are required" },
  ] as const)("stops a material save: $name", ({ form, alert }) => {
    expect(materialFormToInput({ ...EMPTY_MATERIAL_FORM, ...form })).toEqual({ ok: false, alert });
  });

  it("sends a bidirectional material with k from the horizontal value and blanks as 0", () => {
    const r = materialFormToInput({ ...EMPTY_MATERIAL_FORM, name: " Via ", conductivityMode: "bidirectional",
      thermalConductivityHorizontal: "38", thermalConductivityVertical: "10" });
    expect(r).toEqual({ ok: true, value: { id: undefined, name: "Via", thermalConductivity: 38,
      thermalConductivityHorizontal: 38, thermalConductivityVertical: 10, density: 0, specificHeat: 0, emissivity: 0,
      notes: "" } });
  });
});
