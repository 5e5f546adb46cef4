import { beforeEach, describe, expect, it, vi } from "vitest";

import type { PartRecord, PartRecordInput } from "@/library/records";
import { createDefaultPartThermal, createEmptyPcbProject } from "@/project/create";
import { createInitialWorkspaceFields, useWorkspaceStore } from "@/project/store";
import type { PcbProject } from "@/project/types";

import { syncProjectWithLibrary, updatePartLibrary } from "./librarySync";

function record(partNumber: string, extra: Partial<PartRecord> = {}): PartRecord {
  return {
    id: 1,
    partNumber,
    vendorCode: null,
    description: null,
    power: null,
    rja: null,
    rjb: null,
    rjc: null,
    tjLimit: null,
    tcLimit: null,
    packageType: null,
    footprint: null,
    height: null,
    thermalModelPath: null,
    materialName: null,
    createdAt: "",
    updatedAt: "",
    ...extra,
  };
}

function boardProject(): PcbProject {
  const p = createEmptyPcbProject();
  p.parts["LM358::SO8"] = { partNumber: "LM358", packageType: "SO8", defaultPowerW: 0.3, thermal: createDefaultPartThermal() };
  p.parts["R1K::0603"] = { partNumber: "R1K", packageType: "0603", thermal: createDefaultPartThermal() };
  p.instances.U1 = { refDes: "U1", partId: "LM358::SO8", x: 0, y: 0, rotation: 0, side: "TOP", active: true, visible: true };
  p.instances.R1 = { refDes: "R1", partId: "R1K::0603", x: 0, y: 0, rotation: 0, side: "TOP", active: true, visible: true };
  return p;
}

const store = useWorkspaceStore;

beforeEach(() => {
  store.setState(createInitialWorkspaceFields());
  store.getState().setPcbProject(boardProject());
  store.getState().setImportedFileName("board.emn");
});

describe("syncProjectWithLibrary", () => {
  it("acts once per file name and instance count unless forced, and leaves the key after a failure", async () => {
    const getParts = vi.fn(async () => [record("lm358", { rjb: 7 })]);
    const logs: string[] = [];
    const deps = { store, getParts, addLog: (m: string, l?: string) => logs.push(`${l} ${m}`), lastKey: { current: null } };

    expect(await syncProjectWithLibrary(false, deps)).toBe(true);
    expect(await syncProjectWithLibrary(false, deps)).toBe(true);
    expect(getParts).toHaveBeenCalledTimes(1);
    const state = store.getState();
    expect(state.libraryCount).toBe(1);
    expect(state.pcbProject!.parts["LM358::SO8"].rjbKPerW).toBe(7);
    expect([state.pcbProject!.instances.U1.active, state.pcbProject!.instances.R1.active]).toEqual([true, false]);
    expect(logs).toEqual(["info [Library] Synced 1 records to current project."]);

    getParts.mockRejectedValueOnce("database is locked");
    expect(await syncProjectWithLibrary(true, deps)).toBe(false);
    expect(logs.at(-1)).toBe("error [Library] Sync skipped: database is locked");
    expect(deps.lastKey.current).toBe("board.emn|2");
  });

  it("answers false without a project or without an imported file name", async () => {
    const deps = { store, getParts: vi.fn(async () => []), addLog: () => {}, lastKey: { current: null } };
    store.getState().setImportedFileName(null);
    expect(await syncProjectWithLibrary(true, deps)).toBe(false);
    store.getState().setImportedFileName("board.emn");
    store.getState().setPcbProject(null);
    expect(await syncProjectWithLibrary(true, deps)).toBe(false);
    expect(deps.getParts).not.toHaveBeenCalled();
  });
});

describe("updatePartLibrary", () => {
  const stored = (input: PartRecordInput) =>
    record(input.partNumber, { power: input.power ?? null, rja: input.rja ?? null, description: "stored" });

  it.each([
    ["keeps a stored rja", [record("LM358", { rja: 42 }), record("lm358", { rja: 1 })], 42],
    ["sends none when the record has none", [record("LM358")], undefined],
    ["sends none for a new part", [], undefined],
  ])("%s", async (_, found, rja) => {
    const upsertPart = vi.fn(async (input: PartRecordInput) => stored(input));
    await updatePartLibrary("LM358::SO8", { store, batchGetParts: async () => found, upsertPart });
    expect(upsertPart.mock.calls[0][0].rja).toBe(rja);
    expect(upsertPart.mock.calls[0][0]).toMatchObject({ partNumber: "LM358", power: 0.3, packageType: "SO8" });
    const part = store.getState().pcbProject!.parts["LM358::SO8"];
    expect(part).toMatchObject({ description: "stored", defaultPowerW: 0.3, match: { status: "manual", source: "manual" } });
  });

  it("leaves the project as it was when the library write fails", async () => {
    const before = store.getState().pcbProject;
    const write = updatePartLibrary("LM358::SO8", {
      store,
      batchGetParts: async () => [],
      upsertPart: async () => Promise.reject("database is locked"),
    });
    await expect(write).rejects.toBe("database is locked");
    expect(store.getState().pcbProject).toBe(before);
  });
});
