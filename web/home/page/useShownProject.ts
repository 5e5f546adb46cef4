"use client";
// The project the page's heavy parts follow: the component list, the board views and the
// autosave signature.
import { startTransition, useDeferredValue, useEffect, useLayoutEffect, useRef, useState } from "react";

import type { PcbProject } from "@/project/types";
import { afterNextPaint } from "@/shell/afterNextPaint";

/**
 * `project` in a deferred render, so the rest of the page (the status bar, the panel) paints
 * first and a render of thousands of rows or parts never holds it up. An edit follows in the
 * next deferred render. A new board (an import, an open, a cleared workspace: a project with
 * other metadata) follows only once a frame has painted: the deferred render would otherwise
 * often run before that frame and hold the status bar's count back with it.
 */
export function useShownProject(project: PcbProject | null): PcbProject | null {
  const deferred = useDeferredValue(project);
  const board = project?.metadata;
  const [releasedBoard, setReleasedBoard] = useState(board);
  // While a new board waits, the views keep what they last showed.
  const lastShown = useRef(project);
  const shown = deferred?.metadata === releasedBoard ? deferred : lastShown.current;
  useLayoutEffect(() => {
    lastShown.current = shown;
  });
  useEffect(() => {
    if (board === releasedBoard) return;
    return afterNextPaint(() => startTransition(() => setReleasedBoard(board)));
  }, [board, releasedBoard]);
  return shown;
}
