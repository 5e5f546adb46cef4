// The web application's one global store: the open project and the state the pages share around
// it. Nothing is persisted; it lives as long as the page document. Every project that enters
// passes through `normalizePcbProject`, which hands back an unchanged project as the same
// object, so observers comparing by identity see no change.
import { create } from "zustand";
import type { ViewMode, ViewSideFilter } from "@/workspace/viewTypes";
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

export interface WorkspaceStoreState extends WorkspaceStoreFields {
  setEmnFile: (file: NamedTextFile | null) => void;
  setEmpFile: (file: NamedTextFile | null) => void;
  setIsProcessing: (value: boolean) => void;
  setProgress: (value: number) => void;
  setThickness: (value: string) => void;
  setUserThicknessMm: (value: number | null) => void;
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

export const useWorkspaceStore = create<WorkspaceStoreState>()((set) => ({
  ...createInitialWorkspaceFields(),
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
      const selectedRefDes = uniqueRefDes(refDesList);
      return { selectedRefDes, primaryRefDes: keepPrimaryRefDes(state.primaryRefDes, selectedRefDes) };
    }),
  setPrimaryRefDes: (primaryRefDes) => set({ primaryRefDes }),
  setViewerCoords: (viewerCoords) => set({ viewerCoords }),
  setCurrentSide: (currentSide) => set({ currentSide }),
  // A file name is set by every import, open and clear: a new board, which starts with nothing
  // selected and is matched against the library afresh.
  setImportedFileName: (importedFileName) =>
    set({ importedFileName, lastLibrarySyncKey: null, selectedRefDes: [], primaryRefDes: null }),
  setLibraryCount: (libraryCount) => set({ libraryCount }),
  noteLibraryChanged: () => set((state) => ({ libraryRevision: state.libraryRevision + 1 })),
  setLastLibrarySyncKey: (lastLibrarySyncKey) => set({ lastLibrarySyncKey }),
  setPreReadThickness: (thickness) =>
    set((state) => (state.thicknessReadFor === state.emnFile ? {} : { thickness, thicknessReadFor: state.emnFile })),
  setProjectFile: (projectFile) => set({ projectFile }),
}));
