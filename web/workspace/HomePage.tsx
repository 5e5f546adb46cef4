"use client";
// The board workspace at "/": the import, the project-file lifecycle and the library sync wired
// into one screen, with the progress bar across the top of the workspace.
import { CircuitBoard, FileInput } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Group, Panel, Separator } from "react-resizable-panels";
import { toast } from "sonner";

import { useIdfImport } from "@/import/idf/useIdfImport";
import { batchGetParts, getParts, upsertPart } from "@/library/native";
import { projectSignature } from "@/project/brevix";
import { isTopBoardSide } from "@/project/placement";
import { selectBoardOutline, selectDrillHoles, selectResolvedComponents } from "@/project/selectors";
import { useWorkspaceStore } from "@/project/store";
import type { PcbProject } from "@/project/types";
import { useProjectLifecycle } from "@/project/useProjectLifecycle";
import { AppShell } from "@/shell/AppShell";
import { addMenuLog as addLog } from "@/shell/menuLogger";

import { syncProjectWithLibrary, updatePartLibrary } from "./librarySync";
import type { Stackup } from "./stackup";
import type { ViewSideFilter } from "./viewTypes";
import { Board2DView, Board3DView, ViewerToolbar } from "./views";
import { createWorkspaceHandlers } from "./workspaceHandlers";

const confirmDiscardUnsavedChanges = () => true;

function ProgressBar({ progress }: { progress: number }) {
  return (
    <div
      role="progressbar"
      aria-label="Processing"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={progress}
      className="h-1 w-full shrink-0 bg-[var(--muted)]"
    >
      <div className="h-full bg-[var(--primary)] transition-[width] duration-300" style={{ width: `${progress}%` }} />
    </div>
  );
}

interface BoardSummary {
  width?: number;
  height?: number;
  thickness: number;
  top: number;
  bottom: number;
  parts: number;
  matchedParts: number;
}

function summarize(project: PcbProject): BoardSummary {
  let top = 0;
  let bottom = 0;
  for (const key of Object.keys(project.instances)) {
    if (isTopBoardSide(project.instances[key].side)) top++;
    else bottom++;
  }
  const parts = Object.values(project.parts);
  const matchedParts = parts.filter((p) => p.match && p.match.status !== "unmatched").length;
  return {
    width: project.board.stats?.width,
    height: project.board.stats?.height,
    thickness: project.board.thicknessMm,
    top,
    bottom,
    parts: parts.length,
    matchedParts,
  };
}

function SummaryRow({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex items-baseline justify-between gap-4 py-1.5">
      <dt className="text-[var(--muted-foreground)]">{label}</dt>
      <dd className="font-medium tabular-nums">{value}</dd>
    </div>
  );
}

function BoardSummaryCard({ project, fileName }: { project: PcbProject; fileName: string | null }) {
  const s = useMemo(() => summarize(project), [project]);
  const mm = (v: number | undefined) => (v === undefined ? "–" : `${v.toFixed(2)} mm`);
  return (
    <section aria-label="Board summary" className="rounded-lg border border-[var(--border)] bg-[var(--card)] p-4 text-sm shadow-sm">
      <header className="mb-3 flex items-center gap-2">
        <CircuitBoard className="size-4 text-[var(--primary)]" aria-hidden="true" />
        <h2 className="truncate font-semibold" title={fileName ?? undefined}>
          {fileName ?? "Project"}
        </h2>
      </header>
      <dl className="divide-y divide-[var(--border)]">
        <SummaryRow label="Outline" value={`${mm(s.width)} × ${mm(s.height)}`} />
        <SummaryRow label="Thickness" value={s.thickness > 0 ? `${s.thickness.toFixed(3)} mm` : "–"} />
        <SummaryRow label="Components" value={`${(s.top + s.bottom).toLocaleString()} (top ${s.top.toLocaleString()}, bottom ${s.bottom.toLocaleString()})`} />
        <SummaryRow label="Parts matched" value={`${s.matchedParts.toLocaleString()} of ${s.parts.toLocaleString()}`} />
      </dl>
    </section>
  );
}

function EmptyWorkspace() {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-2 p-6 text-center text-sm text-[var(--muted-foreground)]">
      <FileInput className="size-8 opacity-60" aria-hidden="true" />
      <p className="font-medium text-[var(--foreground)]">No board loaded</p>
      <p>Import a board with File › Import IDF..., or open a saved project.</p>
    </div>
  );
}

export default function HomePage() {
  const emnFile = useWorkspaceStore((s) => s.emnFile);
  const empFile = useWorkspaceStore((s) => s.empFile);
  const isProcessing = useWorkspaceStore((s) => s.isProcessing);
  const progress = useWorkspaceStore((s) => s.progress);
  const thickness = useWorkspaceStore((s) => s.thickness);
  const pcbProject = useWorkspaceStore((s) => s.pcbProject);
  const viewMode = useWorkspaceStore((s) => s.viewMode);
  const importedFileName = useWorkspaceStore((s) => s.importedFileName);
  const selectedRefDes = useWorkspaceStore((s) => s.selectedRefDes);
  const primaryRefDes = useWorkspaceStore((s) => s.primaryRefDes);
  const {
    setEmnFile,
    setEmpFile,
    setIsProcessing,
    setProgress,
    setThickness,
    setPcbProject,
    setViewMode,
    setSelectedRefDes,
    setPrimaryRefDes,
    setImportedFileName,
    setLibraryCount,
    setViewerCoords,
    setCurrentSide,
  } = useWorkspaceStore.getState();

  // Page state of the ODB++ import; an IDF import or an open clears it.
  const [, setLoadedOdbFile] = useState<File | null>(null);
  const [, setLastOdbDiagnostics] = useState<unknown>(null);
  const [, setLastOdbDiagnosticsMetadata] = useState<unknown>(null);
  const [, setOdbStackup] = useState<Stackup | null>(null);
  const [, setOdbExplicitThicknessMm] = useState<number | null>(null);
  const [sideFilter, setSideFilter] = useState<ViewSideFilter>("all");
  const [, setIsProjectDirty] = useState(false);
  const lastLibrarySyncKey = useRef<string | null>(null);

  const currentSnapshotSignature = useMemo(() => (pcbProject ? projectSignature(pcbProject) : null), [pcbProject]);
  const buildBrevixSnapshotInput = useCallback(() => {
    const project = useWorkspaceStore.getState().pcbProject;
    return project ? { project } : null;
  }, []);

  const lifecycle = useProjectLifecycle({
    isProcessing,
    setIsProjectDirty,
    addLog,
    confirmDiscardUnsavedChanges,
    currentSnapshotSignature,
    buildBrevixSnapshotInput,
    setEmnFile,
    setEmpFile,
    setPcbProject,
    setThickness,
    setImportedFileName,
    setViewMode,
    setOdbStackup,
    setLoadedOdbFile,
    setLastOdbDiagnostics,
    setLastOdbDiagnosticsMetadata,
    setSelectedRefDes,
    setPrimaryRefDes,
  });

  const clearOdbState = useCallback(() => {
    setLoadedOdbFile(null);
    setOdbExplicitThicknessMm(null);
    setLastOdbDiagnostics(null);
    setLastOdbDiagnosticsMetadata(null);
    setOdbStackup(null);
  }, []);

  const { handleImportIdfClick } = useIdfImport({
    emnFile,
    empFile,
    thickness,
    setEmnFile,
    setEmpFile,
    setIsProcessing,
    setProgress,
    setThickness,
    setPcbProject,
    setLibraryCount,
    setImportedFileName,
    clearOdbState,
    addLog,
    confirmDiscardUnsavedChanges,
    resetProjectLifecycleState: lifecycle.resetProjectLifecycleState,
  });

  const syncWithLibrary = useCallback(
    (force: boolean) =>
      syncProjectWithLibrary(force, {
        store: useWorkspaceStore,
        getParts: () => getParts(null),
        addLog,
        lastKey: lastLibrarySyncKey,
      }),
    [],
  );

  // Once per imported file name and instance count while the page is open.
  useEffect(() => {
    void syncWithLibrary(false);
  }, [pcbProject, importedFileName, syncWithLibrary]);

  const handleRefreshFromLibrary = useCallback(async () => {
    if (await syncWithLibrary(true)) {
      toast.success("Library refreshed", { description: "Current project has been re-matched with latest library records." });
    } else {
      toast.error("Refresh failed", { description: "No active project or library sync failed." });
    }
  }, [syncWithLibrary]);

  // The property panel's "update library" action (onUpdatePartLibrary) for one part.
  const handleUpdatePartLibrary = useCallback(
    (partId: string) => updatePartLibrary(partId, { store: useWorkspaceStore, batchGetParts, upsertPart }),
    [],
  );

  // The status bar shows the side filter and cursor only in the 2D view.
  useEffect(() => {
    if (viewMode !== "2d") {
      setViewerCoords(null);
      setCurrentSide(null);
    } else {
      setCurrentSide(sideFilter);
    }
  }, [viewMode, sideFilter, setViewerCoords, setCurrentSide]);

  const handlers = useMemo(() => createWorkspaceHandlers(useWorkspaceStore), []);
  const resolvedComponents = useMemo(() => selectResolvedComponents(pcbProject), [pcbProject]);
  const boardOutline = useMemo(() => selectBoardOutline(pcbProject), [pcbProject]);
  const drillHoles = useMemo(() => selectDrillHoles(pcbProject), [pcbProject]);
  const selectedComponent = useMemo(() => {
    const focus = primaryRefDes ?? selectedRefDes[0];
    return resolvedComponents.find((c) => c.instance.refDes === focus) ?? null;
  }, [resolvedComponents, primaryRefDes, selectedRefDes]);

  const menubarProps = {
    onImport: handleImportIdfClick,
    onOpenProject: lifecycle.handleOpenProject,
    onSaveProject: importedFileName ? lifecycle.handleSaveProject : undefined,
    onSaveProjectAs: importedFileName ? lifecycle.handleSaveProjectAs : undefined,
    onNew: lifecycle.handleClearWorkspace,
    onRefreshFromLibrary: pcbProject ? handleRefreshFromLibrary : undefined,
  };

  return (
    <AppShell menubarProps={menubarProps} contentClassName="overflow-hidden">
      <div className="flex h-full flex-col">
        {isProcessing && <ProgressBar progress={progress} />}
        <Group orientation="horizontal" className="min-h-0 flex-1">
          <Panel defaultSize="30" minSize="20" maxSize="45" className="overflow-auto p-3">
            {pcbProject ? <BoardSummaryCard project={pcbProject} fileName={importedFileName} /> : <EmptyWorkspace />}
          </Panel>
          <Separator className="w-1 bg-[var(--border)] transition-colors hover:bg-[var(--primary)] data-[separator=active]:bg-[var(--primary)]" />
          <Panel defaultSize="70" className="flex flex-col">
            <div className="shrink-0 border-b border-[var(--border)] px-2">
              <ViewerToolbar viewMode={viewMode} onViewModeChange={setViewMode} sideFilter={sideFilter} onSideFilterChange={setSideFilter} />
            </div>
            <div className="min-h-0 flex-1">
              {viewMode === "2d" ? (
                <Board2DView
                  resolvedComponents={resolvedComponents}
                  boardOutline={boardOutline}
                  drillHoles={drillHoles}
                  onComponentSelect={handlers.onComponentSelect}
                  onSelectComponents={handlers.onSelectComponents}
                  onSelectSamePartNumber={handlers.onSelectSamePartNumber}
                  onActivateSelected={handlers.onActivateSelected}
                  onDeactivateSelected={handlers.onDeactivateSelected}
                  onHideSelected={handlers.onHideSelected}
                  onHideOthersSelected={handlers.onHideOthersSelected}
                  selectedComponent={selectedComponent}
                  selectedRefDes={selectedRefDes}
                  sideFilter={sideFilter}
                />
              ) : (
                <Board3DView
                  resolvedComponents={resolvedComponents}
                  boardOutline={boardOutline}
                  drillHoles={drillHoles}
                  pcbThicknessMm={pcbProject?.board.thicknessMm}
                  onComponentSelect={handlers.onComponentSelect}
                  selectedComponent={selectedComponent}
                  selectedRefDes={selectedRefDes}
                />
              )}
            </div>
          </Panel>
        </Group>
      </div>
    </AppShell>
  );
}
