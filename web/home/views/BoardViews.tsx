"use client";
// The board view of the Home page's right pane: the 2D or the 3D view, whichever the toolbar
// chose. Each view is mounted the first time it is chosen and then kept while the other one shows,
// hidden in place: coming back shows its canvas as it was, at once, where building it again cost
// a full draw of every part (2D) or a new scene and its first frame (3D), a good part of a second
// for a large board without a GPU. A hidden view keeps the props it had and the size it was shown
// at, so nothing the page does meanwhile (edits, selections, a resize or a drag of the split)
// renders, lays out or draws it; shown again, it takes in what changed, once.
import { memo, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from "react";

import type { ViewMode } from "../../project/viewTypes";
import { Board2DView, type Board2DViewProps } from "./2d/Board2DView";
import type { Board3DViewProps } from "./3d/Board3DView";
import { Board3DView } from "./3d/LazyBoard3DView";
import { createViewShownFlag, ViewShownContext } from "./viewShown";

export interface BoardViewsProps {
  viewMode: ViewMode;
  view2d: Board2DViewProps;
  view3d: Board3DViewProps;
}

const Shown2DView = memo(Board2DView);
const Shown3DView = memo(Board3DView);

/** `value` while `hold` is false; while it is true, the value it had when the hold began. */
export function useHeldWhile<T>(value: T, hold: boolean): T {
  const held = useRef(value);
  if (!hold) held.current = value;
  return held.current;
}

interface Size {
  width: number;
  height: number;
}

const SHOWN: CSSProperties = { position: "absolute", inset: 0 };

/**
 * One view's place: the whole pane while shown; hidden, invisible, out of the focus order and the
 * accessibility tree, and fixed at the size it was last shown at, so its size observers stay quiet.
 */
function ViewSlot({ shown, children }: { shown: boolean; children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  const lastSize = useRef<Size | null>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || !shown) return;
    // Fractional sizes as laid out (a hidden view held a fraction of a pixel off its size would
    // see a resize), from the observer's first report: no layout is forced here.
    const note = (width: number, height: number) => {
      if (width > 0 && height > 0) lastSize.current = { width, height };
    };
    const observer = new ResizeObserver((entries) => {
      for (const entry of entries) note(entry.contentRect.width, entry.contentRect.height);
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [shown]);
  // The same flag for the place's life: a switch sets it once this commit is in (the view's own
  // effects have run), and only what reads it hears of it.
  const [flag] = useState(() => createViewShownFlag(shown));
  useLayoutEffect(() => flag.set(shown), [flag, shown]);
  const held = lastSize.current;
  const style: CSSProperties = shown
    ? SHOWN
    : { position: "absolute", left: 0, top: 0, visibility: "hidden", ...(held ?? { right: 0, bottom: 0 }) };
  return (
    <div ref={ref} style={style} inert={!shown}>
      <ViewShownContext.Provider value={flag}>{children}</ViewShownContext.Provider>
    </div>
  );
}

export function BoardViews({ viewMode, view2d, view3d }: BoardViewsProps) {
  const is2d = viewMode === "2d";
  // Each view is built the first time it is chosen: the 3D view's code and scene cost nothing
  // until then.
  const [mounted, setMounted] = useState({ "2d": is2d, "3d": !is2d });
  const props2d = useHeldWhile(view2d, !is2d && mounted["2d"]);
  const props3d = useHeldWhile(view3d, is2d && mounted["3d"]);
  // Another board (an import, an opened project, a cleared workspace) while a view is hidden:
  // that view is let go, and with it its scene and its hold on the old board; it is built afresh
  // for the new board when chosen, as it must be drawn in full then anyway.
  const stale2d = !is2d && mounted["2d"] && props2d.boardOutline !== view2d.boardOutline;
  const stale3d = is2d && mounted["3d"] && props3d.boardOutline !== view3d.boardOutline;
  if (!mounted[viewMode] || stale2d || stale3d)
    setMounted({ "2d": is2d || (mounted["2d"] && !stale2d), "3d": !is2d || (mounted["3d"] && !stale3d) });
  return (
    <div className="absolute inset-0 overflow-hidden">
      {(is2d || (mounted["2d"] && !stale2d)) && (
        <ViewSlot shown={is2d}>
          <Shown2DView {...props2d} />
        </ViewSlot>
      )}
      {(!is2d || (mounted["3d"] && !stale3d)) && (
        <ViewSlot shown={!is2d}>
          <Shown3DView {...props3d} />
        </ViewSlot>
      )}
    </div>
  );
}
