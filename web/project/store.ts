// The web application's one global store: the open project and the state the pages share around
// it. Nothing is persisted; it lives as long as the page document. Every project that enters
// passes through `normalizePcbProject`, which hands back an unchanged project as the same
// object, so observers comparing by identity see no change. A board comes in three ways (an
// import, an open, a clear), each through one verb that is the one place its fields change, the
// ODB++ archive's side included; a stack-up is applied, a thickness typed and a long job run
// through verbs of their own. The few plain setters left replace one field that nothing else
// depends on (the progress, the view, the pointer, the library's size, the file binding).
import { create } from "zustand";
import type { ViewMode, ViewSideFilter } from "@/project/viewTypes";
import { hasOwnKey } from "./keyed";
import { normalizePcbProject } from "./normalize";
import { keepPrimaryRefDes, uniqueRefDes } from "./selection";
import { isPositiveNumber } from "./numbers";
import type { Stackup } from "./stackup";
import type { PcbProject } from "./types";

/** A file of the last IDF import: its name, and its text on request (a browser `File` is one). */
export interface NamedTextFile {
  readonly name: string;
  text(): Promise<string>;
}

export interface ViewerCoords {
  x: number;
  y: number;
}

/** The project file the store's project was last read from or saved to, with the signature of
 *  the project as it was then. Kept here, not in the home page, because the store outlives the
 *  page: coming back to the home page must know whether the project still belongs to the active
 *  file, and whether it changed since. */
export interface ProjectFileBinding {
  path: string;
  savedSignature: string;
}

/**
 * What an ODB++ import leaves beside its board: the archive, kept for the exports that read it
 * again (it never reaches the project file, which stores its path), the thickness its text
 * states, and the diagnostics the dialog shows. (The stack-up the archive described is the
 * board's own.) The diagnostics keep the importer's own shape; the store only holds them.
 */
export interface OdbImportSide {
  archive: File;
  explicitThicknessMm: number | null;
  diagnostics: object;
  diagnosticsMetadata: object;
}

/**
 * Where the store's thickness text came from: nothing yet; a board file, whose own thickness is
 * read once after its import (`read` false until then); an ODB++ archive, with the thickness its
 * text states explicitly when it does; an opened project; or the user. Each reader's order of
 * precedence (`thickness.ts`) starts from the text, the typed value and the board's own.
 */
export type ThicknessOrigin =
  | { from: "none" }
  | { from: "board-file"; file: NamedTextFile; read: boolean }
  | { from: "archive"; explicitMm: number | null }
  | { from: "project" }
  | { from: "typed" };

export interface WorkspaceStoreFields {
  emnFile: NamedTextFile | null;
  empFile: NamedTextFile | null;
  isProcessing: boolean;
  progress: number;
  thickness: string;
  thicknessOrigin: ThicknessOrigin;
  userThicknessMm: number | null;
  pcbProject: PcbProject | null;
  viewMode: ViewMode;
  selectedRefDes: string[];
  primaryRefDes: string | null;
  viewerCoords: ViewerCoords | null;
  currentSide: ViewSideFilter | null;
  importedFileName: string | null;
  libraryCount: number | null;
  /** Bumped by every write to the part library (the library pages, a database-folder change):
   *  a sync key made before it is stale. */
  libraryRevision: number;
  /** Key of the last library sync of the open project: its file name, its instance count and
   *  the library revision. Kept here so a return to the home page does not match again. */
  lastLibrarySyncKey: string | null;
  /** Null for a project that has no file yet (just imported) and for an empty store. */
  projectFile: ProjectFileBinding | null;
  // The last ODB++ import's side (`OdbImportSide`), each null after an IDF import, an open and
  // a clear.
  loadedOdbFile: File | null;
  /** A stack-up applied while no board is open; any board brings its own (`selectStackup`). */
  odbStackup: Stackup | null;
  lastOdbDiagnostics: object | null;
  lastOdbDiagnosticsMetadata: object | null;
  /** Long jobs running now (`runBusy`); `isProcessing` is true while any is. */
  busyJobs: number;
}

/** A board an import has read and matched, replacing the open one. */
export interface ImportedBoard {
  project: PcbProject;
  /** What the board goes by from now on: the board file's name or the archive's. */
  fileName: string;
  /** The IDF pair the board was read from, both null for an archive; left out, the files stay. */
  files?: { emnFile: NamedTextFile | null; empFile: NamedTextFile | null };
  /** The thickness the source states, as text; left out, the text stays. */
  thicknessText?: string;
  /** Left out, the view stays. */
  viewMode?: ViewMode;
  /** What an ODB++ import leaves beside the board; left out (an IDF import), none. */
  odb?: OdbImportSide;
}

export interface WorkspaceStoreState extends WorkspaceStoreFields {
  /** A board from an import replaces the open one. */
  loadImportedBoard: (board: ImportedBoard) => void;
  /** A project read from a file replaces the open one; `fileName` is what it goes by. */
  loadOpenedProject: (project: PcbProject, fileName: string) => void;
  /** The workspace is emptied: no board, no files, no thickness text. */
  clearWorkspace: () => void;
  /**
   * A thickness the user typed (status bar, stack-up editor, via export): a positive value
   * becomes the board's thickness and the text; anything else forgets the typed value only.
   */
  setUserThicknessMm: (value: number | null) => void;
  /**
   * The stack-up editor's Apply: the stack-up goes into the open project and is remembered as
   * the last one (also without a project); the thickness, else the stack-up's total, when above
   * 0, becomes the typed thickness. Answers the thickness applied, 0 for none.
   */
  applyStackup: (stackup: Stackup, thicknessMm: number) => number;
  /** Runs a long job: `isProcessing` is true from its start until it has settled, however it
   *  ends, and stays true while another job still runs. */
  runBusy: <T>(task: () => Promise<T>) => Promise<T>;
  /** An edit of the open project: the selection keeps only what the new project still holds. */
  setPcbProject: (project: PcbProject | null) => void;
  /**
   * A new selection, without duplicates and in order; the same selection keeps the store's
   * array. The primary is the one given, else the current one while still selected, else the
   * first selected.
   */
  setSelectedRefDes: (refDesList: readonly string[], primary?: string | null) => void;

  // Plain setters: each replaces its own field.
  setProgress: (value: number) => void;
  setViewMode: (mode: ViewMode) => void;
  setViewerCoords: (coords: ViewerCoords | null) => void;
  setCurrentSide: (side: ViewSideFilter | null) => void;
  setLibraryCount: (count: number | null) => void;
  noteLibraryChanged: () => void;
  setLastLibrarySyncKey: (key: string | null) => void;
  /** The thickness read from the board file of the last IDF import: applied once, and only
   *  while the text still waits for it, so neither a remount of the page nor a late answer
   *  replaces a value the user typed or another board brought. */
  setPreReadThickness: (text: string) => void;
  setProjectFile: (binding: ProjectFileBinding | null) => void;
}

/** The part of the store an import uses: its progress, the library's size and the board's arrival. */
export interface ImportStore {
  getState: () => Pick<WorkspaceStoreState, "runBusy" | "setProgress" | "setLibraryCount" | "loadImportedBoard">;
}

export function createInitialWorkspaceFields(): WorkspaceStoreFields {
  return {
    emnFile: null,
    empFile: null,
    isProcessing: false,
    progress: 0,
    thickness: "",
    thicknessOrigin: { from: "none" },
    userThicknessMm: null,
    pcbProject: null,
    viewMode: "2d",
    selectedRefDes: [],
    primaryRefDes: null,
    viewerCoords: null,
    currentSide: null,
    importedFileName: null,
    libraryCount: null,
    libraryRevision: 0,
    lastLibrarySyncKey: null,
    projectFile: null,
    loadedOdbFile: null,
    odbStackup: null,
    lastOdbDiagnostics: null,
    lastOdbDiagnosticsMetadata: null,
    busyJobs: 0,
  };
}

/** The store's fields after a new project: normalised, selection pruned to its instances. */
export function projectReplacement(
  state: Pick<WorkspaceStoreFields, "selectedRefDes" | "primaryRefDes">,
  project: PcbProject | null,
): Pick<WorkspaceStoreFields, "pcbProject" | "selectedRefDes" | "primaryRefDes" | "userThicknessMm"> {
  const pcbProject = project ? normalizePcbProject(project) : null;
  const kept = pcbProject ? state.selectedRefDes.filter((refDes) => hasOwnKey(pcbProject.instances, refDes)) : [];
  // An edit keeps every selected part: the selection stays the same array, so the views that
  // follow it (the 2D view redraws the whole board for a new one) see no change.
  const selectedRefDes = kept.length === state.selectedRefDes.length ? state.selectedRefDes : kept;
  return {
    pcbProject,
    selectedRefDes,
    primaryRefDes: keepPrimaryRefDes(state.primaryRefDes, selectedRefDes),
    userThicknessMm: null,
  };
}

/** A new board (or none) under its name: it starts with nothing selected and is matched against
 *  the library afresh, even where its reference designators are those of the last board. */
function boardReplacement(project: PcbProject | null, importedFileName: string | null): Partial<WorkspaceStoreFields> {
  return {
    ...projectReplacement({ selectedRefDes: [], primaryRefDes: null }, project),
    importedFileName,
    lastLibrarySyncKey: null,
  };
}

/** The ODB++ side's fields: an import's, or none. */
function odbSide(side: OdbImportSide | undefined): Partial<WorkspaceStoreFields> {
  return {
    loadedOdbFile: side?.archive ?? null,
    odbStackup: null,
    lastOdbDiagnostics: side?.diagnostics ?? null,
    lastOdbDiagnosticsMetadata: side?.diagnosticsMetadata ?? null,
  };
}

/** An opened project, or none for a clear: no IDF files, no archive, the project's thickness
 *  and stack-up, the 2D view. */
function loadedProject(project: PcbProject | null, importedFileName: string | null): Partial<WorkspaceStoreFields> {
  return {
    ...boardReplacement(project, importedFileName),
    ...odbSide(undefined),
    emnFile: null,
    empFile: null,
    thickness: !project || project.board.thicknessMm === 0 ? "" : String(project.board.thicknessMm),
    thicknessOrigin: !project || project.board.thicknessMm === 0 ? { from: "none" } : { from: "project" },
    viewMode: "2d",
  };
}

/** The origin an import gives the text: the archive's (the text is then the archive's, or stays
 *  when it states none); a board file's, read after the import; else as it was. */
function importedThicknessOrigin(files: ImportedBoard["files"], odb: OdbImportSide | undefined): Partial<WorkspaceStoreFields> {
  if (odb) return { thicknessOrigin: { from: "archive", explicitMm: odb.explicitThicknessMm } };
  if (files?.emnFile) return { thicknessOrigin: { from: "board-file", file: files.emnFile, read: false } };
  return {};
}

/** The board file whose thickness the text needs no read of: every file but the one it waits
 *  for. The home page reads the current board file's thickness unless it is this one. */
export function thicknessReadFor(state: Pick<WorkspaceStoreFields, "thicknessOrigin" | "emnFile">): NamedTextFile | null {
  const origin = state.thicknessOrigin;
  return origin.from === "board-file" && !origin.read ? null : state.emnFile;
}

/** The thickness the last ODB++ archive states in its own text, while the text is the archive's. */
export function odbExplicitThicknessMm(state: Pick<WorkspaceStoreFields, "thicknessOrigin">): number | null {
  return state.thicknessOrigin.from === "archive" ? state.thicknessOrigin.explicitMm : null;
}

/** The board's stack-up, else one applied while no board was open: what the stack-up editor
 *  opens on and the ODB++ export writes. */
export function selectStackup(state: Pick<WorkspaceStoreFields, "pcbProject" | "odbStackup">): Stackup | null {
  return state.pcbProject?.board.stackup ?? state.odbStackup;
}

/** The thickness an Apply of the stack-up editor sets: the given one, else the stack-up's total;
 *  0 when neither is above 0. */
export function appliedStackupThicknessMm(stackup: Stackup, thicknessMm: number): number {
  if (isPositiveNumber(thicknessMm)) return thicknessMm;
  return isPositiveNumber(stackup.totalThickness) ? stackup.totalThickness : 0;
}

/** The fields a typed thickness sets: the value, its text, and the open project's board. */
function typedThickness(value: number, project: PcbProject | null): Partial<WorkspaceStoreFields> {
  return {
    userThicknessMm: value,
    thickness: String(value),
    thicknessOrigin: { from: "typed" },
    pcbProject: project ? normalizePcbProject({ ...project, board: { ...project.board, thicknessMm: value } }) : null,
  };
}

// The store of the project on the board workspace (Home) and the state around it.
export const useWorkspaceStore = create<WorkspaceStoreState>()((set) => ({
  ...createInitialWorkspaceFields(),
  loadImportedBoard: ({ project, fileName, files, thicknessText, viewMode, odb }) =>
    set({
      ...boardReplacement(project, fileName),
      ...odbSide(odb),
      ...files,
      ...(thicknessText === undefined ? {} : { thickness: thicknessText }),
      ...importedThicknessOrigin(files, odb),
      ...(viewMode === undefined ? {} : { viewMode }),
    }),
  loadOpenedProject: (project, fileName) => set(loadedProject(project, fileName)),
  clearWorkspace: () => set(loadedProject(null, null)),
  setUserThicknessMm: (value) =>
    set((state) => (isPositiveNumber(value) ? typedThickness(value, state.pcbProject) : { userThicknessMm: null })),
  applyStackup: (stackup, thicknessMm) => {
    const applied = appliedStackupThicknessMm(stackup, thicknessMm);
    set((state) => {
      const project = state.pcbProject;
      // The project with the new stack-up is an edit like any other: it forgets a typed value,
      // which the applied thickness then sets again.
      const edited: Partial<WorkspaceStoreFields> = project ? projectReplacement(state, { ...project, board: { ...project.board, stackup } }) : {};
      const thickness = applied > 0 ? typedThickness(applied, edited.pcbProject ?? null) : {};
      return { ...edited, odbStackup: project ? null : stackup, ...thickness };
    });
    return applied;
  },
  runBusy: async (task) => {
    set((state) => ({ busyJobs: state.busyJobs + 1, isProcessing: true }));
    try {
      return await task();
    } finally {
      set((state) => {
        const busyJobs = Math.max(0, state.busyJobs - 1);
        return { busyJobs, isProcessing: busyJobs > 0 };
      });
    }
  },
  setPcbProject: (project) => set((state) => projectReplacement(state, project)),
  setSelectedRefDes: (refDesList, primary) =>
    set((state) => {
      const unique = uniqueRefDes(refDesList);
      // The same selection stays the same array: Escape or a click on nothing with nothing selected
      // would otherwise render the whole page and redraw the board for no change.
      const current = state.selectedRefDes;
      const same = unique.length === current.length && unique.every((refDes, i) => refDes === current[i]);
      const selectedRefDes = same ? current : unique;
      return { selectedRefDes, primaryRefDes: primary !== undefined ? primary : keepPrimaryRefDes(state.primaryRefDes, selectedRefDes) };
    }),
  setProgress: (progress) => set({ progress }),
  setViewMode: (viewMode) => set({ viewMode }),
  setViewerCoords: (viewerCoords) => set({ viewerCoords }),
  setCurrentSide: (currentSide) => set({ currentSide }),
  setLibraryCount: (libraryCount) => set({ libraryCount }),
  noteLibraryChanged: () => set((state) => ({ libraryRevision: state.libraryRevision + 1 })),
  setLastLibrarySyncKey: (lastLibrarySyncKey) => set({ lastLibrarySyncKey }),
  setPreReadThickness: (thickness) =>
    set((state) => {
      const origin = state.thicknessOrigin;
      if (origin.from !== "board-file" || origin.read || origin.file !== state.emnFile) return {};
      return { thickness, thicknessOrigin: { ...origin, read: true } };
    }),
  setProjectFile: (projectFile) => set({ projectFile }),
}));
