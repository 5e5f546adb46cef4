import { beforeEach, describe, expect, it, vi } from "vitest";

import type { PartRecord, PartRecordInput } from "@/project/libraryRecords";
import { parseBrevixText, projectSignature, serializeBrevixSnapshot } from "@/project/brevix";
import { createDefaultPartThermal, createEmptyPcbProject } from "@/project/create";
import { createInitialWorkspaceFields, useWorkspaceStore } from "@/project/store";
import type { PcbProject } from "@/project/types";
import { partRecord } from "@/testing/hostReplies";

import { syncProjectWithLibrary, updatePartLibrary } from "./librarySync";
import { normalizeMatchKey } from "../project/matching";
import { createWorkspaceHandlers } from "./workspaceHandlers";

function record(partNumber: string, extra: Partial<PartRecord> = {}): PartRecord {
  return partRecord({ partNumber, createdAt: "", updatedAt: "", ...extra });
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
  store.setState({ importedFileName: "board.emn" });
});

describe("syncProjectWithLibrary", () => {
  it("acts once per file name and instance count unless forced, and leaves the key after a failure", async () => {
    const getParts = vi.fn(async () => [record("lm358", { rjb: 7 })]);
    const logs: string[] = [];
    const deps = { store, getParts, addLog: (m: string, l?: string) => logs.push(`${l} ${m}`) };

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
    expect(store.getState().lastLibrarySyncKey).toBe("board.emn|2|0");
  });

  it("answers false without a project or without an imported file name", async () => {
    const deps = { store, getParts: vi.fn(async () => []), addLog: () => {} };
    store.setState({ importedFileName: null });
    expect(await syncProjectWithLibrary(true, deps)).toBe(false);
    store.setState({ importedFileName: "board.emn" });
    store.getState().setPcbProject(null);
    expect(await syncProjectWithLibrary(true, deps)).toBe(false);
    expect(deps.getParts).not.toHaveBeenCalled();
  });
});

describe("what the user did survives the library syncs", () => {
  // U1 is an LM358, which the library holds; R1 and R2 are R1K, which it does not.
  function threeParts(): PcbProject {
    const p = boardProject();
    p.instances.R2 = { ...p.instances.R1, refDes: "R2" };
    return p;
  }
  type Edit = "values" | "untick U1" | "tick R1 by menu" | "untick U1, tick R1";
  type Visit = "Library" | "Settings" | "reopen" | "Refresh";
  type Change = "none" | "R1K added" | "LM358 edited" | "LM358 deleted";
  const handlers = createWorkspaceHandlers(store);
  const edits: Record<Edit, () => void> = {
    values: () => handlers.onUpdatePart("LM358::SO8", { rjbKPerW: 12, defaultPowerW: 1.5 }),
    "untick U1": () => handlers.onUpdateInstances(["U1"], { active: false }),
    "tick R1 by menu": () => {
      handlers.onSelectRefDes("R1");
      handlers.onActivateSelected();
    },
    "untick U1, tick R1": () => {
      edits["untick U1"]();
      edits["tick R1 by menu"]();
    },
  };

  // Asked for the board's keys only, the library answers what the whole library gives the board.
  const viaKeys = (library: () => PartRecord[]) => ({
    matchParts: async (keys: string[]) => ({
      libraryCount: library().length,
      parts: library().filter((r) => keys.includes(normalizeMatchKey(r.partNumber))),
    }),
    getParts: async () => Promise.reject(new Error("the whole library was read")),
  });

  describe.each([["the whole library", false], ["the board's keys", true]])("asking for %s", (_asked, byKeys) => {
    it.each<[Edit, Visit, Change, { U1: boolean; R1: boolean; R2: boolean; rjb: number; power: number }, boolean]>([
      ["values", "Library", "none", { U1: true, R1: false, R2: false, rjb: 12, power: 1.5 }, false],
      ["values", "Settings", "none", { U1: true, R1: false, R2: false, rjb: 12, power: 1.5 }, false],
      ["untick U1", "Library", "none", { U1: false, R1: false, R2: false, rjb: 7, power: 0.3 }, false],
      ["tick R1 by menu", "reopen", "none", { U1: true, R1: true, R2: false, rjb: 7, power: 0.3 }, false],
      ["untick U1, tick R1", "reopen", "R1K added", { U1: false, R1: true, R2: true, rjb: 7, power: 0.3 }, true],
      ["untick U1", "Library", "R1K added", { U1: false, R1: true, R2: true, rjb: 7, power: 0.3 }, true],
      ["values", "Library", "LM358 edited", { U1: true, R1: false, R2: false, rjb: 9, power: 0.3 }, true],
      ["values", "Library", "LM358 deleted", { U1: false, R1: false, R2: false, rjb: 12, power: 1.5 }, true],
      ["values", "Refresh", "none", { U1: true, R1: false, R2: false, rjb: 7, power: 0.3 }, true],
    ])("%s, then %s with library change %s", async (edit, visit, change, holds, written) => {
      let library = [record("lm358", { rjb: 7, power: 0.3 })];
      const deps = { store, getParts: async () => library, addLog: () => {}, ...(byKeys ? viaKeys(() => library) : {}) };
      // An import: the new board and its first sync.
      store.getState().setPcbProject(threeParts());
      store.setState({ importedFileName: "board.emn" });
      expect(await syncProjectWithLibrary(false, deps)).toBe(true);

      edits[edit]();
      // Saved as the user left it; a later write shows as a signature the file does not hold.
      const file = serializeBrevixSnapshot(store.getState().pcbProject!);
      const saved = () => projectSignature(parseBrevixText(file).project);

      if (change === "R1K added") library = [...library, record("r1k")];
      if (change === "LM358 edited") library = [record("lm358", { rjb: 9, power: 0.3 })];
      if (change === "LM358 deleted") library = [];
      if (change !== "none") store.getState().noteLibraryChanged();

      if (visit === "reopen") {
        // The program starts again and opens the file.
        store.setState(createInitialWorkspaceFields());
        store.getState().setPcbProject(parseBrevixText(file).project);
        store.setState({ importedFileName: "board.emn" });
      }
      expect(await syncProjectWithLibrary(visit === "Refresh", deps)).toBe(true);

      const project = store.getState().pcbProject!;
      const lm358 = project.parts["LM358::SO8"];
      expect({
        U1: project.instances.U1.active,
        R1: project.instances.R1.active,
        R2: project.instances.R2.active,
        rjb: lm358.rjbKPerW,
        power: lm358.defaultPowerW,
      }).toEqual(holds);
      expect(projectSignature(project) !== saved()).toBe(written);
      expect(store.getState().libraryCount).toBe(library.length);
    });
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
