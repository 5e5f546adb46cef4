import { beforeEach, describe, expect, it } from "vitest";
import { createDefaultPartThermal, createEmptyPcbProject } from "@/project/create";
import { selectResolvedComponents } from "@/project/selectors";
import { createInitialWorkspaceFields, useWorkspaceStore } from "@/project/store";
import type { ComponentInstance, PcbProject } from "@/project/types";
import {
  applyHideOthers,
  applyInstanceUpdates,
  applyPartThermalUpdate,
  applyPartUpdate,
  selectionOfComponents,
  selectionOfList,
  selectSamePartNumber,
  type InstanceUpdate,
} from "./editOperations";
import { createWorkspaceHandlers } from "./workspaceHandlers";

function board(): PcbProject {
  const p = createEmptyPcbProject();
  p.parts.A = { partNumber: "A1", packageType: "0603", description: "res", thermal: createDefaultPartThermal() };
  p.parts.E = { partNumber: "", packageType: "X", thermal: createDefaultPartThermal() };
  p.parts.U = { partNumber: "Unknown", packageType: "Y", thermal: createDefaultPartThermal() };
  const place = (refDes: string, partId: string, extra: Partial<ComponentInstance> = {}) => {
    p.instances[refDes] = { refDes, partId, x: 0, y: 0, rotation: 0, side: "TOP", active: true, visible: true, ...extra };
  };
  place("R1", "A", { powerDissipationW: 0.5 });
  place("R2", "A", { powerDissipationW: 0.25, active: false, visible: false });
  place("Q1", "E");
  place("Q2", "U", { visible: false });
  place("X1", "missing", { visible: true });
  return p;
}

describe("applyInstanceUpdates", () => {
  it.each<{ name: string; list: string[]; update: InstanceUpdate; expect: Record<string, Partial<ComponentInstance>> }>([
    {
      name: "deactivating keeps powers",
      list: ["R1", "R2"],
      update: { active: false },
      expect: { R1: { active: false, powerDissipationW: 0.5 }, R2: { active: false, powerDissipationW: 0.25 } },
    },
    {
      name: "hiding keeps powers",
      list: ["R1"],
      update: { visible: false },
      expect: { R1: { visible: false, powerDissipationW: 0.5 } },
    },
    { name: "a power is set", list: ["Q1"], update: { powerDissipationW: 1.5 }, expect: { Q1: { powerDissipationW: 1.5 } } },
    {
      name: "active alone leaves the power",
      list: ["R2"],
      update: { active: true },
      expect: { R2: { active: true, powerDissipationW: 0.25 } },
    },
  ])("$name", ({ list, update, expect: changes }) => {
    const project = board();
    const out = applyInstanceUpdates(project, list, update);
    for (const [refDes, fields] of Object.entries(changes)) expect(out.instances[refDes]).toMatchObject(fields);
    for (const refDes of Object.keys(project.instances)) {
      if (!(refDes in changes)) expect(out.instances[refDes]).toBe(project.instances[refDes]);
    }
    expect(Object.keys(out.instances)).toEqual(Object.keys(project.instances));
    expect(out.parts).toBe(project.parts);
  });

  it.each<[string, InstanceUpdate, number | undefined]>([
    ["sets an own height", { heightMm: 2.65 }, 2.65],
    ["drops the own height for null, and the part's stands again", { heightMm: null }, undefined],
    ["drops the own height for a value that is no body height", { heightMm: -1 }, undefined],
    ["drops the own height for a value that is not finite", { heightMm: Number.NaN }, undefined],
  ])("%s", (_name, update, expected) => {
    const project = board();
    project.instances.R1.heightMm = 0.6;
    const out = applyInstanceUpdates(project, ["R1", "Q1"], update);
    for (const ref of ["R1", "Q1"]) {
      expect(out.instances[ref].heightMm, ref).toBe(expected);
      expect(Object.hasOwn(out.instances[ref], "heightMm"), ref).toBe(expected !== undefined);
    }
    expect(out.parts).toBe(project.parts);
  });

  it("clears the power of every listed instance when the key carries no value", () => {
    const out = applyInstanceUpdates(board(), ["R1", "R2"], { powerDissipationW: undefined });
    expect(Object.hasOwn(out.instances.R1, "powerDissipationW")).toBe(false);
    expect(JSON.stringify(out.instances.R2)).not.toContain("powerDissipationW");
  });

  it.each<[string, string[], InstanceUpdate]>([
    ["an empty list", [], { active: false }],
    ["unknown designators", ["R9", "constructor"], { active: false }],
    ["a non-boolean flag", ["R1"], { active: "false" as unknown as boolean }],
    ["values already held", ["R1", "R2"], { visible: undefined, active: undefined }],
    ["the same power", ["R1"], { powerDissipationW: 0.5 }],
  ])("leaves the project the same value for %s", (_name, list, update) => {
    const project = board();
    expect(applyInstanceUpdates(project, list, update)).toBe(project);
  });
});

describe("part edits", () => {
  it("never renames, clears a field carried without a value, and shares the rest", () => {
    const project = board();
    const out = applyPartUpdate(project, "A", { partNumber: "B2", description: undefined, heightMm: 1.2 });
    expect(out.parts.A).toEqual({ partNumber: "A1", packageType: "0603", heightMm: 1.2, thermal: project.parts.A.thermal });
    expect(out.parts.E).toBe(project.parts.E);
    expect(out.instances).toBe(project.instances);
  });

  it.each([
    ["no part id", "", { heightMm: 1 }],
    ["an unknown part", "constructor", { heightMm: 1 }],
    ["an unchanged value", "A", { description: "res" }],
    ["a required field without value", "A", { thermal: null, packageType: undefined }],
  ])("changes nothing for %s", (_name, partId, patch) => {
    const project = board();
    expect(applyPartUpdate(project, partId, patch as never)).toBe(project);
  });

  it("merges a thermal patch side by side", () => {
    const project = board();
    const out = applyPartThermalUpdate(project, "A", { tim: { enabled: true } });
    expect(out.parts.A.thermal).toEqual({
      tim: { enabled: true, thicknessMm: 1, materialName: "TIM-3" },
      via: project.parts.A.thermal.via,
    });
    expect(out.parts.A.thermal.via).toBe(project.parts.A.thermal.via);
    expect(applyPartThermalUpdate(project, "A", { via: { materialName: "Via-3810" } })).toBe(project);
    expect(applyPartThermalUpdate(project, "nope", { tim: { enabled: true } })).toBe(project);
  });
});

describe("selection operations", () => {
  const project = board();
  const resolved = selectResolvedComponents(project);
  const byRef = (refDes: string) => resolved.find((c) => c.instance.refDes === refDes)!;

  it.each([
    { name: "an empty part number with a target", selection: [], primary: null, target: "Q1", expected: ["Q1", "Q2"], nextPrimary: "Q1" },
    { name: "the selection, hidden and inactive included", selection: ["R1"], primary: "R1", target: null, expected: ["R1", "R2"], nextPrimary: "R1" },
    { name: "a primary that drops out", selection: ["Q2"], primary: "R1", target: "R2", expected: ["R1", "R2"], nextPrimary: "R1" },
  ])("same part number for $name", ({ selection, primary, target, expected, nextPrimary }) => {
    const next = selectSamePartNumber(resolved, { selectedRefDes: selection, primaryRefDes: primary }, target ? byRef(target) : null);
    expect(next).toEqual({ selectedRefDes: expected, primaryRefDes: nextPrimary });
  });

  it("does nothing for same part number without a basis", () => {
    expect(selectSamePartNumber(resolved, { selectedRefDes: ["X1"], primaryRefDes: null })).toBeNull();
  });

  it("builds selections once per designator with the given or first primary", () => {
    expect(selectionOfList(["R1", "R2", "R1"])).toEqual({ selectedRefDes: ["R1", "R2"], primaryRefDes: "R1" });
    expect(selectionOfList(["R1", "R2"], "R2")).toEqual({ selectedRefDes: ["R1", "R2"], primaryRefDes: "R2" });
    expect(selectionOfComponents([byRef("Q2"), byRef("R1")], null)).toEqual({ selectedRefDes: ["Q2", "R1"], primaryRefDes: "Q2" });
  });

  it("hide others shows the hidden selected part and hides the rest in one step", () => {
    const out = applyHideOthers(project, resolved, ["Q2"]);
    expect(Object.values(out.instances).map((i) => [i.refDes, i.visible])).toEqual([
      ["R1", false],
      ["R2", false],
      ["Q1", false],
      ["Q2", true],
      ["X1", true],
    ]);
    expect(out.instances.R2).toBe(project.instances.R2);
    expect(out.instances.R1.powerDissipationW).toBe(0.5);
    expect(applyHideOthers(project, resolved, [])).toBe(project);
  });
});

describe("handlers on the store", () => {
  beforeEach(() => useWorkspaceStore.setState(createInitialWorkspaceFields()));

  it("apply edits through setPcbProject and do nothing without a project", () => {
    const handlers = createWorkspaceHandlers();
    handlers.onSelectRefDesList(["R1", "R2"]);
    handlers.onDeactivateSelected();
    expect(useWorkspaceStore.getState().pcbProject).toBeNull();

    useWorkspaceStore.getState().setPcbProject(board());
    handlers.onSelectRefDesList(["R1", "__proto__"], "R1");
    handlers.onDeactivateSelected();
    const state = useWorkspaceStore.getState();
    expect(state.pcbProject!.instances.R1.active).toBe(false);
    // "__proto__" names no instance here, so the new project prunes it from the selection.
    expect(state.selectedRefDes).toEqual(["R1"]);

    const before = state.pcbProject;
    handlers.onUpdateInstances(["R1"], { active: false });
    expect(useWorkspaceStore.getState().pcbProject).toBe(before);

    handlers.onSelectSamePartNumber();
    expect(useWorkspaceStore.getState()).toMatchObject({ selectedRefDes: ["R1", "R2"], primaryRefDes: "R1" });
    handlers.onComponentSelect(null);
    expect(useWorkspaceStore.getState()).toMatchObject({ selectedRefDes: [], primaryRefDes: null });
  });

  it("edit an instance keyed __proto__ like any other", () => {
    const project = board();
    Object.defineProperty(project.instances, "__proto__", {
      value: { ...project.instances.Q1, refDes: "__proto__" },
      enumerable: true,
      writable: true,
      configurable: true,
    });
    useWorkspaceStore.getState().setPcbProject(project);
    createWorkspaceHandlers().onUpdateInstances(["__proto__"], { powerDissipationW: 2 });
    const instances = useWorkspaceStore.getState().pcbProject!.instances;
    expect(Object.getOwnPropertyDescriptor(instances, "__proto__")!.value.powerDissipationW).toBe(2);
    expect(Object.keys(instances)).toContain("__proto__");
  });
});
