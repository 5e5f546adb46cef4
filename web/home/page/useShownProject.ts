"use client";
// The project the page's heavy parts follow: the component list, the board views and the
// autosave signature.
import { startTransition, useEffect, useState } from "react";

import type { PcbProject } from "@/project/types";
import { afterNextPaint } from "@/shell/afterNextPaint";

/**
 * `project` once the frame after its change has painted, in a transition, so the rest of the
 * page (the status bar, the panel, a typed character in its field) paints first and a render of
 * thousands of rows or parts never holds it up: the list's rows, the views' components and their
 * redraw follow an edit or a new board (an import, an open, a cleared workspace) in the next
 * frame. Rendering them in the same task as the edit, deferred or not, often ran before that
 * frame and held the echo back with it. Until then the list and the views keep what they showed.
 */
export function useShownProject(project: PcbProject | null): PcbProject | null {
  const [shown, setShown] = useState(project);
  useEffect(() => {
    if (shown === project) return;
    return afterNextPaint(() => startTransition(() => setShown(project)));
  }, [project, shown]);
  return shown;
}
