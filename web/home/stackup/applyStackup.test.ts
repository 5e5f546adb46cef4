import { beforeEach, describe, expect, it, vi } from "vitest";

import { createEmptyPcbProject } from "@/project/create";
import { createInitialWorkspaceFields, selectStackup, useWorkspaceStore } from "@/project/store";
import { buildDefaultStackup, type Stackup } from "@/project/stackup";

import { applyStackupResult } from "./applyStackup";

const user = (thicknesses: number[]): Stackup => ({
  source: "user",
  totalThickness: thicknesses.reduce((a, b) => a + b, 0),
  warnings: [],
  layers: thicknesses.map((thickness, i) => ({ id: `l${i}`, name: `L${i}`, order: i + 1, type: "dielectric", thickness })),
});

beforeEach(() => useWorkspaceStore.setState(createInitialWorkspaceFields()));

describe("the page's Apply of the stack-up editor", () => {
  it("puts the stack-up into the open project and makes the thickness the manual one", () => {
    const project = createEmptyPcbProject();
    project.board.thicknessMm = 1.6;
    project.board.stackup = buildDefaultStackup(1.6);
    useWorkspaceStore.getState().setPcbProject(project);
    const addLog = vi.fn();
    const stackup = user([0.5, 0.7]);
    applyStackupResult(stackup, 1.2, { store: useWorkspaceStore, addLog });
    const state = useWorkspaceStore.getState();
    expect(state.pcbProject?.board.stackup).toEqual(stackup);
    expect(state.pcbProject?.board.thicknessMm).toBe(1.2);
    expect([state.userThicknessMm, state.thickness]).toEqual([1.2, "1.2"]);
    expect(selectStackup(state)).toBe(stackup);
    expect(addLog).toHaveBeenCalledWith("[Stackup] Manual stackup saved (2 layers, PCB=1.2000 mm, Calc=1.2000 mm).", "success");
  });

  it("without a project keeps the stack-up with the page and still sets the thickness, from the total when none is given", () => {
    const addLog = vi.fn();
    const stackup = user([0.25, 0.5]);
    applyStackupResult(stackup, 0, { store: useWorkspaceStore, addLog });
    const state = useWorkspaceStore.getState();
    expect(state.pcbProject).toBeNull();
    expect([state.userThicknessMm, state.thickness]).toEqual([0.75, "0.75"]);
    expect(selectStackup(state)).toBe(stackup);
  });

  it("logs a dash for a missing total and leaves the thickness alone when nothing is positive", () => {
    const addLog = vi.fn();
    applyStackupResult({ source: "user", layers: [], warnings: [] }, Number.NaN, { store: useWorkspaceStore, addLog });
    expect(useWorkspaceStore.getState().userThicknessMm).toBeNull();
    expect(addLog).toHaveBeenCalledWith("[Stackup] Manual stackup saved (0 layers, PCB=0.0000 mm, Calc=- mm).", "success");
  });
});
