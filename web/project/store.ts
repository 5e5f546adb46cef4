// The web application's one global store: the open project and the state the pages share around
// it. Nothing is persisted; it lives as long as the page document. Every project that enters
// passes through `normalizePcbProject`, which hands back an unchanged project as the same
// object, so observers comparing by identity see no change. A board comes in three ways (an
// import, an open, a clear), each through one verb that is the one place its fields change; the
// plain setters replace their one field only.
import { create } from "zustand";
import type { ViewMode, ViewSideFilter } from "@/project/viewTypes";
import { hasOwnKey } from "./keyed";
import { normalizePcbProject } from "./normalize";
import { keepPrimaryRefDes, uniqueRefDes } from "./selection";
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

export interface WorkspaceStoreFields {
  emnFile: NamedTextFile | null;
  empFile: NamedTextFile | null;
  isProcessing: boolean;
  progress: number;
  thickness: string;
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
  /** The board file whose thickness was last pre-read into `thickness`: a new mount of the home
   *  page with the same file leaves the text alone. */
  thicknessReadFor: NamedTextFile | null;
  /** Null for a project that has no file yet (just imported) and for an empty store. */
  projectFile: ProjectFileBinding | null;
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

  // Plain setters: each replaces its own field (the project and the selection also keep the
  // selection in step with the project).
  setEmnFile: (file: NamedTextFile | null) => void;
  setEmpFile: (file: NamedTextFile | null) => void;
  setIsProcessing: (value: boolean) => void;
  setProgress: (value: number) => void;
  setThickness: (value: string) => void;
  setPcbProject: (project: PcbProject | null) => void;
  setViewMode: (mode: ViewMode) => void;
  setSelectedRefDes: (refDesList: readonly string[]) => void;
  setPrimaryRefDes: (refDes: string | null) => void;
  setViewerCoords: (coords: ViewerCoords | null) => void;
  setCurrentSide: (side: ViewSideFilter | null) => void;
  setImportedFileName: (name: string | null) => void;
  setLibraryCount: (count: number | null) => void;
  noteLibraryChanged: () => void;
  setLastLibrarySyncKey: (key: string | null) => void;
  /** The thickness pre-read of the board file: applied only when `emnFile` is another file than
   *  the one read last, so a mere remount of the page never replaces the user's value. */
  setPreReadThickness: (text: string) => void;
  setProjectFile: (binding: ProjectFileBinding | null) => void;
}

/** The part of the store an import uses: its progress, the library's size and the board's arrival. */
export interface ImportStore {
  getState: () => Pick<WorkspaceStoreState, "setIsProcessing" | "setProgress" | "setLibraryCount" | "loadImportedBoard">;
}

export function createInitialWorkspaceFields(): WorkspaceStoreFields {
  return {
    emnFile: null,
    empFile: null,
    isProcessing: false,
    progress: 0,
    thickness: "",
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
    thicknessReadFor: null,
    projectFile: null,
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

/** An opened project, or none for a clear: no IDF files, the project's thickness, the 2D view. */
function loadedProject(project: PcbProject | null, importedFileName: string | null): Partial<WorkspaceStoreFields> {
  return {
    ...boardReplacement(project, importedFileName),
    emnFile: null,
    empFile: null,
    thickness: !project || project.board.thicknessMm === 0 ? "" : String(project.board.thicknessMm),
    viewMode: "2d",
  };
}

// The store of the project on the board workspace (Home) and the state around it.
export const useWorkspaceStore = create<WorkspaceStoreState>()((set) => ({
  ...createInitialWorkspaceFields(),
  loadImportedBoard: ({ project, fileName, files, thicknessText, viewMode }) =>
    set({
      ...boardReplacement(project, fileName),
      ...files,
      ...(thicknessText === undefined ? {} : { thickness: thicknessText }),
      ...(viewMode === undefined ? {} : { viewMode }),
    }),
  loadOpenedProject: (project, fileName) => set(loadedProject(project, fileName)),
  clearWorkspace: () => set(loadedProject(null, null)),
  setEmnFile: (emnFile) => set({ emnFile }),
  setEmpFile: (empFile) => set({ empFile }),
  setIsProcessing: (isProcessing) => set({ isProcessing }),
  setProgress: (progress) => set({ progress }),
  setThickness: (thickness) => set({ thickness }),
  setUserThicknessMm: (value) =>
    set((state) => {
      if (value === null || typeof value !== "number" || !Number.isFinite(value) || value <= 0) {
        return { userThicknessMm: null };
      }
      const project = state.pcbProject;
      return {
        userThicknessMm: value,
        thickness: String(value),
        pcbProject: project
          ? normalizePcbProject({ ...project, board: { ...project.board, thicknessMm: value } })
          : null,
      };
    }),
  setPcbProject: (project) => set((state) => projectReplacement(state, project)),
  setViewMode: (viewMode) => set({ viewMode }),
  setSelectedRefDes: (refDesList) =>
    set((state) => {
      const unique = uniqueRefDes(refDesList);
      // The same selection stays the same array: Escape or a click on nothing with nothing selected
      // would otherwise render the whole page and redraw the board for no change.
      const current = state.selectedRefDes;
      const same = unique.length === current.length && unique.every((refDes, i) => refDes === current[i]);
      const selectedRefDes = same ? current : unique;
      return { selectedRefDes, primaryRefDes: keepPrimaryRefDes(state.primaryRefDes, selectedRefDes) };
    }),
  setPrimaryRefDes: (primaryRefDes) => set({ primaryRefDes }),
  setViewerCoords: (viewerCoords) => set({ viewerCoords }),
  setCurrentSide: (currentSide) => set({ currentSide }),
  setImportedFileName: (importedFileName) => set({ importedFileName }),
  setLibraryCount: (libraryCount) => set({ libraryCount }),
  noteLibraryChanged: () => set((state) => ({ libraryRevision: state.libraryRevision + 1 })),
  setLastLibrarySyncKey: (lastLibrarySyncKey) => set({ lastLibrarySyncKey }),
  setPreReadThickness: (thickness) =>
    set((state) => (state.thicknessReadFor === state.emnFile ? {} : { thickness, thicknessReadFor: state.emnFile })),
  setProjectFile: (projectFile) => set({ projectFile }),
}));
