import { beforeEach, describe, expect, it } from "vitest";
import { createDefaultPartThermal, createEmptyPcbProject } from "./create";
import { buildDefaultStackup } from "./stackup";
import { normalizePcbProject } from "./normalize";
import {
  selectDrillHoles,
  selectPartForInstance,
  selectPcbStats,
  selectPrimaryInstance,
  selectResolvedComponents,
  selectSelectedInstances,
} from "./selectors";
import { createInitialWorkspaceFields, selectStackup, thicknessReadFor, useWorkspaceStore, type OdbImportSide } from "./store";
import type { ComponentInstance, PcbProject } from "./types";

function instance(refDes: string, partId = "P"): ComponentInstance {
  return { refDes, partId, x: 0, y: 0, rotation: 0, side: "TOP", active: true, visible: true };
}

function projectWith(refDesList: string[], fill: (p: PcbProject) => void = () => {}): PcbProject {
  const p = createEmptyPcbProject();
  p.parts.P = { partNumber: "PN", packageType: "PKG", thermal: createDefaultPartThermal() };
  for (const refDes of refDesList) p.instances[refDes] = instance(refDes);
  fill(p);
  return p;
}

const store = useWorkspaceStore;

beforeEach(() => {
  store.setState(createInitialWorkspaceFields());
});

describe("setPcbProject", () => {
  it("stores the normalised project and keeps an already normalised one as the same object", () => {
    const raw = projectWith(["R1"]);
    store.getState().setPcbProject(raw);
    const stored = store.getState().pcbProject!;
    expect(stored).toEqual(normalizePcbProject(raw));
    store.getState().setPcbProject(stored);
    expect(store.getState().pcbProject).toBe(stored);
  });

  it("prunes the selection to the new instances and moves the primary to the first kept", () => {
    store.setState({ selectedRefDes: ["R1", "R2", "R3"], primaryRefDes: "R2", userThicknessMm: 2 });
    store.getState().setPcbProject(projectWith(["R3", "R1"]));
    expect(store.getState()).toMatchObject({ selectedRefDes: ["R1", "R3"], primaryRefDes: "R1", userThicknessMm: null });
  });

  it.each([
    { name: "a selection", selected: ["R1", "R2"] },
    { name: "an empty selection", selected: [] },
  ])("keeps $name as the same array when every selected part remains", ({ selected }) => {
    store.setState({ selectedRefDes: selected, pcbProject: projectWith(["R1", "R2"]) });
    store.getState().setPcbProject(projectWith(["R1", "R2"], (p) => (p.instances.R1.active = false)));
    expect(store.getState().selectedRefDes).toBe(selected);
  });

  it("clears the selection, primary and typed thickness for null", () => {
    store.setState({ selectedRefDes: ["R1"], primaryRefDes: "R1", userThicknessMm: 2, pcbProject: projectWith(["R1"]) });
    store.getState().setPcbProject(null);
    expect(store.getState()).toMatchObject({ pcbProject: null, selectedRefDes: [], primaryRefDes: null, userThicknessMm: null });
  });
});

describe("a new board", () => {
  it("starts with nothing selected and its library sync due", () => {
    // U9 of the last board is also a part of the next one.
    store.setState({ selectedRefDes: ["U9"], primaryRefDes: "U9", lastLibrarySyncKey: "old.emn|1|0" });
    store.getState().loadImportedBoard({ project: projectWith(["U9"]), fileName: "next.emn" });
    expect(store.getState()).toMatchObject({ selectedRefDes: [], primaryRefDes: null, lastLibrarySyncKey: null, importedFileName: "next.emn" });
  });

  const emn = { name: "a.emn", text: async () => "" };
  const emp = { name: "a.emp", text: async () => "" };
  const oldEmn = { name: "old.emn", text: async () => "" };
  const oldArchive = new File([], "old.tgz");
  const oldStackup = buildDefaultStackup(2);
  const archive = new File([], "job.tgz");
  const side: OdbImportSide = { archive, explicitThicknessMm: 1.6, diagnostics: { issues: [1] }, diagnosticsMetadata: { diagnosticsRunAt: 2 } };
  // The ODB++ side each verb leaves: an import's own, or none.
  const noOdb = { loadedOdbFile: null, odbStackup: null, lastOdbDiagnostics: null, lastOdbDiagnosticsMetadata: null };
  const odbOf = (s: typeof side) => ({
    loadedOdbFile: s.archive,
    odbStackup: null,
    lastOdbDiagnostics: s.diagnostics,
    lastOdbDiagnosticsMetadata: s.diagnosticsMetadata,
  });
  const thick = (mm: number) => projectWith(["R1"], (p) => (p.board.thicknessMm = mm));
  // The state a new board meets: the last board's files, thickness, view, selection and sync.
  const before = () =>
    store.setState({
      emnFile: oldEmn,
      empFile: null,
      thickness: "2",
      userThicknessMm: 2,
      pcbProject: normalizePcbProject(projectWith(["R1"])),
      viewMode: "3d",
      selectedRefDes: ["R1"],
      primaryRefDes: "R1",
      importedFileName: "old.emn",
      lastLibrarySyncKey: "old.emn|1|0",
      libraryCount: 7,
      libraryRevision: 3,
      projectFile: { path: "/p/old.brevix", savedSignature: "s" },
      ...noOdb,
      loadedOdbFile: oldArchive,
      odbStackup: oldStackup,
      thicknessOrigin: { from: "typed" },
      lastOdbDiagnostics: { issues: [] },
      lastOdbDiagnosticsMetadata: { diagnosticsRunAt: 1 },
    });
  const fresh = { selectedRefDes: [], primaryRefDes: null, userThicknessMm: null, lastLibrarySyncKey: null };
  // What no board verb touches: the library's size and revision, and the file binding (the
  // project lifecycle's).
  const untouched = { libraryCount: 7, libraryRevision: 3, projectFile: { path: "/p/old.brevix", savedSignature: "s" } };

  it.each([
    {
      name: "an IDF import stores its files and keeps the text and the view",
      act: () => store.getState().loadImportedBoard({ project: thick(1.6), fileName: "a.emn", files: { emnFile: emn, empFile: emp } }),
      sets: { emnFile: emn, empFile: emp, thickness: "2", viewMode: "3d", importedFileName: "a.emn", boardMm: 1.6, ...noOdb, thicknessOrigin: { from: "board-file", file: emn, read: false } },
    },
    {
      name: "an ODB++ import forgets the IDF pair and takes the archive's thickness and the 2D view",
      act: () =>
        store.getState().loadImportedBoard({
          project: thick(1.6),
          fileName: "job.tgz",
          files: { emnFile: null, empFile: null },
          thicknessText: "1.6",
          viewMode: "2d",
          odb: side,
        }),
      sets: { emnFile: null, empFile: null, thickness: "1.6", viewMode: "2d", importedFileName: "job.tgz", boardMm: 1.6, ...odbOf(side), thicknessOrigin: { from: "archive", explicitMm: 1.6 } },
    },
    {
      name: "a re-read of the same archive keeps the files",
      act: () => store.getState().loadImportedBoard({ project: thick(0), fileName: "job.tgz", viewMode: "2d", odb: { ...side, explicitThicknessMm: null } }),
      sets: { emnFile: oldEmn, empFile: null, thickness: "2", viewMode: "2d", importedFileName: "job.tgz", boardMm: 0, ...odbOf({ ...side, explicitThicknessMm: null }), thicknessOrigin: { from: "archive", explicitMm: null } },
    },
    {
      name: "an open takes the project's thickness as text, its stack-up and the 2D view, and forgets the archive",
      act: () => store.getState().loadOpenedProject(projectWith(["R1"], (p) => ((p.board.thicknessMm = 1.6), (p.board.stackup = buildDefaultStackup(1.6)))), "b.emn"),
      sets: { emnFile: null, empFile: null, thickness: "1.6", viewMode: "2d", importedFileName: "b.emn", boardMm: 1.6, ...noOdb, thicknessOrigin: { from: "project" } },
    },
    {
      name: "an open of a board without a thickness empties the text",
      act: () => store.getState().loadOpenedProject(thick(0), "b.emn"),
      sets: { emnFile: null, empFile: null, thickness: "", viewMode: "2d", importedFileName: "b.emn", boardMm: 0, ...noOdb, thicknessOrigin: { from: "none" } },
    },
    {
      name: "a clear empties the board, the files and the text",
      act: () => store.getState().clearWorkspace(),
      sets: { emnFile: null, empFile: null, thickness: "", viewMode: "2d", importedFileName: null, boardMm: undefined, ...noOdb, thicknessOrigin: { from: "none" } },
    },
  ])("$name", ({ act, sets: { boardMm, ...sets } }) => {
    before();
    act();
    const state = store.getState();
    expect(state).toMatchObject({ ...fresh, ...untouched, ...sets });
    expect(state.pcbProject?.board.thicknessMm).toBe(boardMm);
    if (state.pcbProject) expect(state.pcbProject).toEqual(normalizePcbProject(state.pcbProject));
    // A board shows its own stack-up, never one applied before it came.
    expect(selectStackup(state)).toBe(state.pcbProject?.board.stackup ?? null);
  });

  it("a file name alone changes nothing else", () => {
    before();
    store.setState({ importedFileName: "renamed.emn" });
    expect(store.getState()).toMatchObject({ importedFileName: "renamed.emn", selectedRefDes: ["R1"], lastLibrarySyncKey: "old.emn|1|0" });
  });
});

describe("setSelectedRefDes", () => {
  it.each([
    { primary: "R5", list: ["R1", "R2", "R1"], selected: ["R1", "R2"], nextPrimary: "R1" },
    { primary: "R2", list: ["R1", "R2", "R1"], selected: ["R1", "R2"], nextPrimary: "R2" },
    { primary: "R2", list: [], selected: [], nextPrimary: null },
  ])("with $primary primary, $list stores $selected and primary $nextPrimary", ({ primary, list, selected, nextPrimary }) => {
    store.setState({ primaryRefDes: primary });
    store.getState().setSelectedRefDes(list);
    expect(store.getState()).toMatchObject({ selectedRefDes: selected, primaryRefDes: nextPrimary });
  });

  it.each([
    { list: ["R1", "R2"], same: true },
    { list: ["R2", "R1", "R2"], same: false },
    { list: ["R1"], same: false },
  ])("keeps the stored array for an equal selection ($list: $same)", ({ list, same }) => {
    store.getState().setSelectedRefDes(["R1", "R2"]);
    const before = store.getState().selectedRefDes;
    store.getState().setSelectedRefDes(list);
    expect(store.getState().selectedRefDes === before).toBe(same);
    expect(store.getState().selectedRefDes).toEqual([...new Set(list)]);
  });

  it("stores a given primary without any test", () => {
    store.getState().setSelectedRefDes(["R1"], "nowhere");
    expect(store.getState().primaryRefDes).toBe("nowhere");
  });
});

describe("setUserThicknessMm", () => {
  it.each([0, -1, Number.NaN, Number.POSITIVE_INFINITY, null])("%s clears the typed thickness only", (value) => {
    const project = normalizePcbProject(projectWith(["R1"]));
    store.setState({ userThicknessMm: 2, thickness: "2", pcbProject: project });
    store.getState().setUserThicknessMm(value);
    expect(store.getState()).toMatchObject({ userThicknessMm: null, thickness: "2" });
    expect(store.getState().pcbProject).toBe(project);
  });

  it("sets the text and no project without one", () => {
    store.getState().setUserThicknessMm(1.6);
    expect(store.getState()).toMatchObject({ userThicknessMm: 1.6, thickness: "1.6", pcbProject: null });
  });

  it("writes the thickness into the open project", () => {
    const project = normalizePcbProject(projectWith(["R1"]));
    store.setState({ pcbProject: project, selectedRefDes: ["R1"], primaryRefDes: "R1" });
    store.getState().setUserThicknessMm(0.8);
    const state = store.getState();
    expect(state.pcbProject!.board.thicknessMm).toBe(0.8);
    expect(state.pcbProject!.parts).toBe(project.parts);
    expect(project.board.thicknessMm).toBe(0);
    expect(state).toMatchObject({ userThicknessMm: 0.8, thickness: "0.8", selectedRefDes: ["R1"] });
  });
});

describe("the board file's thickness read", () => {
  const emn = { name: "a.emn", text: async () => "" };
  const imported = () => store.getState().loadImportedBoard({ project: projectWith(["R1"]), fileName: "a.emn", files: { emnFile: emn, empFile: null } });
  it.each([
    { name: "is applied once after the import", after: () => {}, reads: ["1.6", "0.8"], text: "1.6" },
    { name: "leaves a value typed before it answers", after: () => store.getState().setUserThicknessMm(2), reads: ["1.6"], text: "2" },
    { name: "leaves the text of an opened project, which has no board file", after: () => store.getState().loadOpenedProject(projectWith(["R1"]), "p.brevix"), reads: ["1.6"], text: "" },
  ])("$name", ({ after, reads, text }) => {
    imported();
    after();
    for (const read of reads) store.getState().setPreReadThickness(read);
    expect(store.getState().thickness).toBe(text);
  });

  it("is due only while the text waits for it", () => {
    imported();
    expect(thicknessReadFor(store.getState())).toBeNull();
    store.getState().setPreReadThickness("1.6");
    expect(thicknessReadFor(store.getState())).toBe(emn);
  });
});

describe("runBusy", () => {
  const gate = () => {
    let open = () => {};
    const promise = new Promise<void>((resolve) => (open = resolve));
    return { promise, open };
  };

  it("is processing from a job's start until it settles, however it ends", async () => {
    const job = gate();
    const running = store.getState().runBusy(() => job.promise.then(() => 7));
    expect(store.getState().isProcessing).toBe(true);
    job.open();
    await expect(running).resolves.toBe(7);
    expect(store.getState().isProcessing).toBe(false);
    await expect(store.getState().runBusy(() => Promise.reject(new Error("no disk")))).rejects.toThrow("no disk");
    expect(store.getState().isProcessing).toBe(false);
  });

  it("stays processing while a second job outlives the first", async () => {
    const first = gate();
    const second = gate();
    const a = store.getState().runBusy(() => first.promise);
    const b = store.getState().runBusy(() => second.promise);
    first.open();
    await a;
    expect(store.getState().isProcessing).toBe(true);
    second.open();
    await b;
    expect(store.getState().isProcessing).toBe(false);
  });
});

describe("applyStackup", () => {
  const layers = (mm: number) => ({ ...buildDefaultStackup(mm), source: "user" as const });

  it.each([
    { name: "the given thickness", given: 1.2, stackup: layers(1.6), applied: 1.2 },
    { name: "the stack-up's total for none", given: 0, stackup: { ...layers(1.6), totalThickness: 1.5 }, applied: 1.5 },
    { name: "nothing when neither is above 0", given: Number.NaN, stackup: { ...layers(1.6), totalThickness: undefined }, applied: 0 },
  ])("applies $name to the project in one step and keeps the selection", ({ given, stackup, applied }) => {
    const project = normalizePcbProject(projectWith(["R1"], (p) => (p.board.thicknessMm = 2)));
    store.setState({ pcbProject: project, selectedRefDes: ["R1"], primaryRefDes: "R1", thickness: "2" });
    const seen: number[] = [];
    const unsubscribe = store.subscribe(() => seen.push(1));
    expect(store.getState().applyStackup(stackup, given)).toBe(applied);
    unsubscribe();
    const state = store.getState();
    expect(seen).toHaveLength(1);
    expect(state.pcbProject!.board.stackup).toBe(stackup);
    expect(selectStackup(state)).toBe(stackup);
    expect(state.pcbProject!.board.thicknessMm).toBe(applied || 2);
    expect(state).toMatchObject({ userThicknessMm: applied || null, thickness: applied ? String(applied) : "2", selectedRefDes: ["R1"], primaryRefDes: "R1" });
  });
});

describe("selectors", () => {
  const project = projectWith(["R1", "R2", "R3"], (p) => {
    p.instances.R2 = instance("R2", "missing");
    p.board.drilledHoles = [{ dia: 1, x: 2, y: 3, plating: "PTH", assoc: "BOARD", type: "MTG", owner: "UNOWNED" }];
  });

  it("resolves only instances whose part exists, in instance order", () => {
    expect(selectResolvedComponents(project).map((c) => c.instance.refDes)).toEqual(["R1", "R3"]);
    expect(selectResolvedComponents(null)).toEqual([]);
  });

  it("lists selected instances in instance order", () => {
    expect(selectSelectedInstances(project, ["R3", "R1"]).map((i) => i.refDes)).toEqual(["R1", "R3"]);
    expect(selectSelectedInstances(project, [])).toEqual([]);
  });

  it.each([
    ["", null],
    [null, null],
    ["R9", null],
    ["constructor", null],
    ["R3", "R3"],
  ])("primary instance of %j", (refDes, expected) => {
    expect(selectPrimaryInstance(project, refDes)?.refDes ?? null).toBe(expected);
  });

  it("reads parts, holes and extent, and nothing without a project", () => {
    expect(selectPartForInstance(project, project.instances.R1)).toBe(project.parts.P);
    expect(selectPartForInstance(project, instance("X", "toString"))).toBeNull();
    expect(selectDrillHoles(project)).toEqual([{ x: 2, y: 3, dia: 1 }]);
    expect(selectPcbStats(project)).toEqual({ width: 0, height: 0 });
    expect([selectDrillHoles(null), selectPcbStats(null)]).toEqual([[], null]);
  });
});

describe("keys from board files", () => {
  it("keeps a __proto__ instance selected and resolves it, never an inherited one", () => {
    const parsed = JSON.parse(
      JSON.stringify(projectWith([])).replace(
        '"instances":{}',
        '"instances":{"__proto__":{"refDes":"__proto__","partId":"P","x":0,"y":0,"rotation":0,"side":"TOP","active":true,"visible":true},' +
          '"constructor":{"refDes":"constructor","partId":"hasOwnProperty","x":0,"y":0,"rotation":0,"side":"TOP","active":true,"visible":true}}',
      ),
    ) as PcbProject;
    store.setState({ selectedRefDes: ["__proto__", "toString"], primaryRefDes: "toString" });
    store.getState().setPcbProject(parsed);
    expect(store.getState()).toMatchObject({ selectedRefDes: ["__proto__"], primaryRefDes: "__proto__" });
    expect(selectResolvedComponents(store.getState().pcbProject).map((c) => c.instance.refDes)).toEqual(["__proto__"]);
  });
});
