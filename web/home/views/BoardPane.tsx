"use client";
// The Home page's right pane: the viewer toolbar above the board view. A tab chosen in the
// toolbar shows in this pane at once, in a render of the pane alone; the store hears of it after
// that frame has painted, so the page's own render for it (the status bar's side and cursor, the
// exports that follow the view) comes after the switch is on screen, not before.
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";

import { useWorkspaceStore } from "@/project/store";
import { afterNextPaint } from "@/shell/afterNextPaint";

import type { ViewMode, ViewSideFilter } from "../../project/viewTypes";
import { BoardViews, type BoardViewsProps } from "./BoardViews";
import { ViewerToolbar } from "./ViewerToolbar";

export interface BoardPaneProps extends Omit<BoardViewsProps, "viewMode"> {
  sideFilter: ViewSideFilter;
  onSideFilterChange: (side: ViewSideFilter) => void;
  /** Shown over the board view (the hint of an empty workspace). */
  children?: ReactNode;
}

export function BoardPane({ sideFilter, onSideFilterChange, view2d, view3d, children }: BoardPaneProps) {
  const storedMode = useWorkspaceStore((s) => s.viewMode);
  const [chosen, setChosen] = useState<ViewMode | null>(null);
  const viewMode = chosen ?? storedMode;
  // Once the store's mode changes (this pane's write, an import, an opened project), it rules.
  useEffect(() => setChosen(null), [storedMode]);

  const pendingWrite = useRef<{ run: () => void; cancel: () => void } | null>(null);
  const choose = useCallback((mode: ViewMode) => {
    setChosen(mode);
    pendingWrite.current?.cancel();
    const run = () => {
      pendingWrite.current = null;
      useWorkspaceStore.getState().setViewMode(mode);
    };
    pendingWrite.current = { run, cancel: afterNextPaint(run) };
  }, []);
  // Leaving the page before that frame still stores the choice.
  useEffect(
    () => () => {
      const pending = pendingWrite.current;
      pending?.cancel();
      pending?.run();
    },
    [],
  );

  return (
    <>
      <div className="shrink-0 border-b border-[var(--border)] px-2">
        <ViewerToolbar viewMode={viewMode} onViewModeChange={choose} sideFilter={sideFilter} onSideFilterChange={onSideFilterChange} />
      </div>
      <div className="relative min-h-0 flex-1">
        <BoardViews viewMode={viewMode} view2d={view2d} view3d={view3d} />
        {children}
      </div>
    </>
  );
}
