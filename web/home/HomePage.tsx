"use client";
// The board workspace at "/": the import, the project-file lifecycle and the library sync wired
// into one screen, with the component list and property panel at the left and the board views
// at the right. Derived values and handlers live in hooks of their own (`home/`).
import { useCallback, useMemo, useRef } from "react";

import { useStepExport } from "@/export/step/useStepExport";
import { useHomeExports } from "@/export/useHomeExports";
import { useIdfImport } from "@/import/idf/useIdfImport";
import { useOdbHome } from "@/import/odb/flow/useOdbHome";
import { thicknessReadFor, useWorkspaceStore } from "@/project/store";
import { useProjectLifecycle } from "@/project/useProjectLifecycle";
import { AppShell } from "@/shell/AppShell";
import type { AppMenubarProps } from "@/shell/AppMenubar";
import { addMenuLog as addLog } from "@/shell/menuLogger";

import { LeftPanel } from "./page/LeftPanel";
import { useHomeDerivedState } from "./page/useHomeDerivedState";
import { useHomePageState } from "./page/useHomePageState";
import { useLibrarySync } from "./page/useLibrarySync";
import { StackupEditorSlot } from "./page/StackupEditorSlot";
import { useShownProject, useShownSelection } from "./page/useShownProject";
import { useSignatureAfterPaint } from "./page/useSignatureAfterPaint";
import { useViewerStatus } from "./page/useViewerStatus";
import { WorkspaceLayout } from "./page/WorkspaceLayout";
import { BoardPane } from "./views";
import { createWorkspaceHandlers } from "./workspaceHandlers";

// No unsaved-changes prompt is shown: an ODB++ import asks, and is always told to go on.
const confirmDiscardUnsavedChanges = () => true;

/** Over the empty view until a board is loaded. */
function NoBoardHint() {
  return (
    <div className="pointer-events-none absolute inset-0 flex flex-col items-center justify-center gap-2 p-6 text-center text-sm text-neutral-500">
      <p className="font-medium text-neutral-800">No board loaded</p>
      <p>Import a board with File › Import IDF..., or open a saved project.</p>
    </div>
  );
}

export default function HomePage() {
  const emnFile = useWorkspaceStore((s) => s.emnFile);
  const isProcessing = useWorkspaceStore((s) => s.isProcessing);
  const progress = useWorkspaceStore((s) => s.progress);
  const viewMode = useWorkspaceStore((s) => s.viewMode);
  // The page follows the store's project and selection once their frame has painted: an edit or
  // a click in the list renders the left column (and the status line) first.
  const shownProject = useShownProject();
  const { selectedRefDes, primaryRefDes } = useShownSelection();
  // The open project as the menu, the views and the library sync see it: the shown one.
  const pcbProject = shownProject;
  const importedFileName = useWorkspaceStore((s) => s.importedFileName);
  const { setPreReadThickness } = useWorkspaceStore.getState();

  const page = useHomePageState();
  // The ODB++ import's worker, archive input and the diagnostics dialog; what an import leaves
  // is the store's.
  const odb = useOdbHome({
    addLog,
    confirmDiscardUnsavedChanges,
    resetProjectLifecycleState: () => lifecycle.resetProjectLifecycleState(),
  });
  const derived = useHomeDerivedState(shownProject, selectedRefDes, primaryRefDes, page.showActiveOnly);
  // Each operation reads the store when it runs, so one set serves the page's whole life.
  const handlers = useMemo(() => createWorkspaceHandlers(), []);

  // The signature is the whole project as JSON: it follows the list and the views once they have
  // painted, so an edit or a new board shows before it is written.
  const currentSnapshotSignature = useSignatureAfterPaint(shownProject);
  const buildBrevixSnapshotInput = useCallback(() => {
    const project = useWorkspaceStore.getState().pcbProject;
    return project ? { project } : null;
  }, []);

  // An open or a clear puts its board, and the ODB++ side with it, into the store itself.
  const lifecycle = useProjectLifecycle({ isProcessing, addLog, currentSnapshotSignature, buildBrevixSnapshotInput });

  const { handleImportIdfClick } = useIdfImport({
    emnFile,
    // The board file's thickness is read only for a board file the store has not read yet, so
    // coming back keeps what the user set.
    setThickness: setPreReadThickness,
    thicknessReadFor: thicknessReadFor(useWorkspaceStore.getState()),
    clearDiagnosticsDialogData: odb.clearDiagnosticsDialogData,
    addLog,
    resetProjectLifecycleState: lifecycle.resetProjectLifecycleState,
  });

  const library = useLibrarySync(pcbProject, importedFileName, addLog);
  useViewerStatus(viewMode, page.sideFilter);

  const openStackupEditor = useRef<() => void>(() => {});
  const onEditStackup = useCallback(() => openStackupEditor.current(), []);

  const homeExports = useHomeExports({ addLog });
  const stepExport = useStepExport(addLog, { showActiveOnly: page.showActiveOnly, viewMode, sideFilter: page.sideFilter });

  const menubarProps: AppMenubarProps = {
    ...homeExports.menubarProps,
    onImport: handleImportIdfClick,
    onImportOdb: odb.handleImportOdbClick,
    onDiagnostics: odb.handleDiagnostics,
    onOpenProject: lifecycle.handleOpenProject,
    onSaveProject: importedFileName ? lifecycle.handleSaveProject : undefined,
    onSaveProjectAs: importedFileName ? lifecycle.handleSaveProjectAs : undefined,
    onNew: lifecycle.handleClearWorkspace,
    onRefreshFromLibrary: pcbProject ? library.handleRefreshFromLibrary : undefined,
    onEditStackup,
    onExportStepSolid: stepExport.onExportStepSolid,
  };

  return (
    <AppShell menubarProps={menubarProps} contentClassName="overflow-hidden">
      <StackupEditorSlot opener={openStackupEditor} addLog={addLog} />
      <WorkspaceLayout
        isProcessing={isProcessing}
        progress={progress}
        left={
          <LeftPanel
            components={derived.componentRows}
            showActiveOnly={page.showActiveOnly}
            onShowActiveOnlyChange={page.setShowActiveOnly}
            onSelectRefDes={handlers.onSelectRefDes}
            onSelectRefDesList={handlers.onSelectRefDesList}
            onUpdateInstancesFromTable={handlers.onUpdateInstances}
            onUpdateInstances={handlers.onUpdateInstances}
            onUpdatePart={handlers.onUpdatePart}
            onUpdatePartThermal={handlers.onUpdatePartThermal}
            onUpdatePartLibrary={library.handleUpdatePartLibrary}
          />
        }
        right={
          <BoardPane
            sideFilter={page.sideFilter}
            onSideFilterChange={page.setSideFilter}
            view2d={{
              resolvedComponents: derived.resolvedComponents,
              boardOutline: derived.boardOutline,
              drillHoles: derived.drillHoles,
              onComponentSelect: handlers.onComponentSelect,
              onSelectComponents: handlers.onSelectComponents,
              onSelectSamePartNumber: handlers.onSelectSamePartNumber,
              onActivateSelected: handlers.onActivateSelected,
              onDeactivateSelected: handlers.onDeactivateSelected,
              onHideSelected: handlers.onHideSelected,
              onHideOthersSelected: handlers.onHideOthersSelected,
              selectedComponent: derived.selectedComponent,
              selectedRefDes,
              sideFilter: page.sideFilter,
            }}
            view3d={{
              resolvedComponents: derived.resolvedComponents,
              boardOutline: derived.boardOutline,
              drillHoles: derived.drillHoles,
              pcbThicknessMm: pcbProject?.board.thicknessMm,
              onComponentSelect: handlers.onComponentSelect,
              selectedComponent: derived.selectedComponent,
              selectedRefDes,
            }}
          >
            {!pcbProject && <NoBoardHint />}
          </BoardPane>
        }
      />
      {odb.elements}
      {stepExport.dialog}
      {homeExports.dialogs}
    </AppShell>
  );
}
