"use client";
// The footer line under every page: where the project came from, its board, components,
// mapping and heat, the selection, and the 2D view's side, cursor and the library size.
import { Fragment, memo, useEffect, useRef, useState, type ReactNode } from "react";

import { refreshLibrarySize } from "@/project/librarySize";
import { useWorkspaceStore, type WorkspaceStoreState } from "@/project/store";
import { effectiveThicknessMm } from "@/project/thickness";

import { useStoreAfterPaint } from "./page/useShownProject";
import { statusBarItems } from "./statusBarModel";

const formatThickness = (t: number) => (t > 0 ? t.toFixed(3) : "");
const selectedOf = (s: WorkspaceStoreState) => s.selectedRefDes;
const projectOf = (s: WorkspaceStoreState) => s.pcbProject;
const boardOf = (s: WorkspaceStoreState) => s.pcbProject?.board;

function Group({ items }: { items: ReactNode[] }) {
  return (
    <div className="flex items-center gap-2 whitespace-nowrap">
      {items.map((item, i) => (
        <Fragment key={i}>
          {i > 0 && <span aria-hidden="true" className="opacity-50">·</span>}
          {item}
        </Fragment>
      ))}
    </div>
  );
}

// Memoised: the line renders for its own reading of the store, not for the frame around it.
export const StatusBar = memo(function StatusBar() {
  // The project's counts and heat after an edit (a walk of every instance) and the selection's
  // count follow once the frame of the edit or the click has painted: the typed character, the
  // list's row and the panel show first.
  const shownProject = useStoreAfterPaint(projectOf);
  // A new board's counts show with it: only an edit (the same board) waits for the frame after it.
  const board = useWorkspaceStore(boardOf);
  const pcbProject = shownProject?.board === board ? shownProject : useWorkspaceStore.getState().pcbProject;
  const selectedRefDes = useStoreAfterPaint(selectedOf);
  const viewerCoords = useWorkspaceStore((s) => s.viewerCoords);
  const currentSide = useWorkspaceStore((s) => s.currentSide);
  const importedFileName = useWorkspaceStore((s) => s.importedFileName);
  const libraryCount = useWorkspaceStore((s) => s.libraryCount);
  const viewMode = useWorkspaceStore((s) => s.viewMode);
  const userThicknessMm = useWorkspaceStore((s) => s.userThicknessMm);
  const setUserThicknessMm = useWorkspaceStore((s) => s.setUserThicknessMm);

  const effective = effectiveThicknessMm(pcbProject, userThicknessMm);
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState("");
  const discardEdit = useRef(false);
  const shownText = editing ? text : formatThickness(effective);

  useEffect(() => {
    void refreshLibrarySize();
  }, []);

  const commit = () => {
    setEditing(false);
    if (discardEdit.current) {
      discardEdit.current = false;
      return;
    }
    const value = Number(text);
    if (text.trim() !== "" && Number.isFinite(value) && value > 0) {
      setUserThicknessMm(value);
      setText(formatThickness(value));
    }
  };

  const items = statusBarItems({
    pcbProject,
    selectedRefDes,
    viewerCoords,
    currentSide,
    importedFileName,
    libraryCount,
    viewMode,
    userThicknessMm,
  });
  const left: ReactNode[] = items.left.slice(0, 1).map((s) => <span key="source">{s}</span>);
  if (pcbProject) {
    left.push(
      <span key="board" className="flex items-center gap-1">
        {items.boardSize && <span>{items.boardSize}</span>}
        <span>T:</span>
        <input
          type="number"
          min={0.001}
          step={0.01}
          aria-label="PCB thickness in millimeters"
          className="h-5 w-20 rounded border border-[var(--input)] bg-transparent px-1 text-xs tabular-nums outline-none focus:ring-1 focus:ring-[var(--ring)]"
          value={shownText}
          onFocus={() => {
            setText(formatThickness(effective));
            setEditing(true);
          }}
          onChange={(e) => setText(e.target.value)}
          onBlur={commit}
          onKeyDown={(e) => {
            if (e.key === "Enter") e.currentTarget.blur();
            if (e.key === "Escape") {
              discardEdit.current = true;
              e.currentTarget.blur();
            }
          }}
        />
        <span>mm</span>
      </span>,
    );
  }
  for (const s of items.left.slice(1)) left.push(<span key={s}>{s}</span>);

  // Its own layout root (its height is fixed): a new selection or heat total lays out this line
  // alone, not the page above it, whose component list costs most of a frame to lay out.
  return (
    <footer className="h-7 shrink-0 border-t border-[var(--border)] bg-[var(--card)] text-xs text-[var(--muted-foreground)] [contain:strict]">
      <div role="status" aria-live="polite" className="flex h-full items-center justify-between gap-4 overflow-x-auto px-3">
        <Group items={left} />
        <Group items={items.right.map((s) => <span key={s}>{s}</span>)} />
      </div>
    </footer>
  );
});
