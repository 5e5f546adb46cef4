"use client";
// The Home page's "Export STEP Solid": the dialog's open state and chosen mode (kept between
// openings), its live counts, the export with the page's view settings, and its cancel.
import { useCallback, useMemo, useRef, useState, type ReactNode } from "react";

import { useWorkspaceStore, type WorkspaceStoreState } from "@/project/store";
import { lazyDialog } from "@/shell/lazyDialog";
import type { AddLog } from "@/shell/menuLogger";

import { StepExportProgress } from "./StepExportProgress";
import { countForStepExport, handleExportStepSolid, stepExportStoreDeps, type StepCanvasView, type StepExportMode } from "./stepExport";

const StepExportDialog = lazyDialog(() => import("./StepExportDialog").then((m) => m.StepExportDialog));

export interface StepExport {
  /** The menu entry's handler; absent while no project is loaded. */
  onExportStepSolid: (() => void) | undefined;
  dialog: ReactNode;
}

const hasProjectOf = (s: WorkspaceStoreState) => s.pcbProject !== null;

export function useStepExport(addLog: AddLog, view: StepCanvasView): StepExport {
  const hasProject = useWorkspaceStore(hasProjectOf);
  const [open, setOpen] = useState(false);
  // The project only while the dialog is open: closed, an edit of it renders nothing here.
  const project = useWorkspaceStore((s) => (open ? s.pcbProject : null));
  const [mode, setMode] = useState<StepExportMode>("all");
  const [cancel, setCancel] = useState<(() => void) | null>(null);
  const { showActiveOnly, viewMode, sideFilter } = view;

  // Counted while the dialog is open only: every edit of a large board would walk it again. A
  // closing dialog keeps the counts it showed.
  const shownCounts = useRef({ all: 0, canvas: 0 });
  const counts = useMemo(() => {
    if (!open) return shownCounts.current;
    if (!project) return { all: 0, canvas: 0 };
    return countForStepExport(project, { showActiveOnly, viewMode, sideFilter });
  }, [open, project, showActiveOnly, viewMode, sideFilter]);
  shownCounts.current = counts;

  const onExport = useCallback(() => {
    setOpen(false);
    const deps = { ...stepExportStoreDeps(addLog), onCancellable: (c: (() => void) | null) => setCancel(() => c) };
    void handleExportStepSolid(mode, { showActiveOnly, viewMode, sideFilter }, deps);
  }, [mode, showActiveOnly, viewMode, sideFilter, addLog]);

  const dialog = (
    <>
      <StepExportDialog
        open={open}
        onOpenChange={setOpen}
        mode={mode}
        onModeChange={setMode}
        allCount={counts.all}
        canvasCount={counts.canvas}
        onExport={onExport}
      />
      <StepExportProgress cancel={cancel} />
    </>
  );
  return { onExportStepSolid: hasProject ? () => setOpen(true) : undefined, dialog };
}
