// The list's rows and the views' components carried from one shown project to the next: after
// any edit they must be what a fresh walk of the edited board gives.
import { describe, expect, it } from "vitest";

import { applyHideOthers, applyInstanceUpdates, applyPartUpdate } from "@/home/editOperations";
import { buildComponentRows, componentRowOf, type ComponentRowCache } from "@/home/list/listModel";
import { createDefaultPartThermal, createEmptyPcbProject } from "@/project/create";
import { InstanceList } from "@/project/instanceEdits";
import { normalizePcbProject } from "@/project/normalize";
import { resolvedComponentOf, selectResolvedComponents } from "@/project/selectors";
import type { ComponentInstance, PcbProject } from "@/project/types";

function board(): PcbProject {
  const p = createEmptyPcbProject();
  p.parts.A = { partNumber: "A1", packageType: "0603", thermal: createDefaultPartThermal(), defaultPowerW: 0.1 };
  p.parts.B = { partNumber: "B1", packageType: "0805", thermal: createDefaultPartThermal() };
  const place = (refDes: string, partId: string, extra: Partial<ComponentInstance> = {}) => {
    p.instances[refDes] = { refDes, partId, x: 0, y: 0, rotation: 0, side: "TOP", active: true, visible: true, ...extra };
  };
  // Keys that sort before the others ("10", "2") and one a plain object would inherit.
  for (const refDes of ["R1", "10", "U1", "__proto__", "2", "C1"]) place(refDes, refDes === "U1" ? "B" : "A");
  // Its part is missing: no component of the views, but a row of the list.
  place("X1", "gone", { powerDissipationW: 3 });
  place("C2", "B", { powerDissipationW: 0.5 });
  // The store holds boards in canonical form; edits of it stay canonical.
  return normalizePcbProject(p);
}

type Edit = (p: PcbProject) => PcbProject;
const power = (refDes: string[], w: number | null): Edit => (p) => applyInstanceUpdates(p, refDes, { powerDissipationW: w });

describe("lists carried from one shown project to the next", () => {
  it.each<[string, Edit[], boolean]>([
    ["one power typed", [power(["R1"], 0.25)], true],
    ["a power cleared", [power(["C2"], null)], true],
    ["several components at once", [(p) => applyInstanceUpdates(p, ["U1", "10", "__proto__"], { active: false, heightMm: 2 })], true],
    ["the instance without a part", [power(["X1"], 4)], true],
    ["edits the page skipped while it waited for a frame", [power(["R1"], 1), power(["2"], 2), power(["R1"], 3)], true],
    ["hide the others", [(p) => applyHideOthers(p, selectResolvedComponents(p), ["C1"])], true],
    ["an edit of a part, which every instance of it reads", [power(["R1"], 1), (p) => applyPartUpdate(p, "A", { defaultPowerW: 2 })], false],
    ["another board", [() => board()], false],
    ["a longer run of edits than is worth following", Array.from({ length: 300 }, (_, i) => power(["R1"], i)), false],
  ])("%s", (_name, edits, carried) => {
    const rowCache: ComponentRowCache = new WeakMap();
    const rows = new InstanceList((instance, project) => componentRowOf(instance, project, rowCache));
    const resolved = new InstanceList(resolvedComponentOf);
    const start = board();
    const before = resolved.of(start);
    rows.of(start);
    let next = start;
    for (const edit of edits) next = normalizePcbProject(edit(next));

    const got = resolved.of(next);
    expect(got).toEqual(selectResolvedComponents(next));
    expect(rows.of(next)).toEqual(buildComponentRows(next));
    // Carried, the untouched components are the very entries of the last list.
    const c1 = (list: typeof before) => list.find((c) => c.instance.refDes === "C1");
    if (edits.length === 1 && carried) expect(c1(got)).toBe(c1(before));
    if (!carried) expect(c1(got)).not.toBe(c1(before));
  });

  it("is the same list for the same project, and follows a project back and forth", () => {
    const resolved = new InstanceList(resolvedComponentOf);
    const start = board();
    const edited = normalizePcbProject(power(["R1"], 9)(start));
    expect(resolved.of(start)).toBe(resolved.of(start));
    expect(resolved.of(edited)).toEqual(selectResolvedComponents(edited));
    // Undo: the older project was not made from the newer one.
    expect(resolved.of(start)).toEqual(selectResolvedComponents(start));
  });
});
