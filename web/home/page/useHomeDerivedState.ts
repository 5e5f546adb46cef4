"use client";
// The Home page's derived values, each recomputed only when the project or the selection it
// reads changes.
import { useMemo, useRef } from "react";

import { selectBoardOutline, selectDrillHoles, selectResolvedComponents } from "@/project/selectors";
import type { PcbProject } from "@/project/types";
import { buildComponentRows, type ComponentRowCache } from "@/home/list/listModel";

import { panelSelection, selectedComponentOf, viewComponents } from "./homeDerivedState";

export function useHomeDerivedState(
  project: PcbProject | null,
  /** The project the list and the board views follow (`useShownProject`). */
  shown: PcbProject | null,
  selectedRefDes: readonly string[],
  primaryRefDes: string | null,
  showActiveOnly: boolean,
) {
  // Unchanged instances keep their rows, so the list re-renders only what an edit touched.
  const rowCache = useRef<ComponentRowCache>(new WeakMap());
  // The list and the board views follow `shown`; the panel reads the project itself.
  const componentRows = useMemo(() => buildComponentRows(shown, rowCache.current), [shown]);
  const allResolvedComponents = useMemo(() => selectResolvedComponents(shown), [shown]);
  const resolvedComponents = useMemo(() => viewComponents(allResolvedComponents, showActiveOnly), [allResolvedComponents, showActiveOnly]);
  const selectedComponent = useMemo(() => selectedComponentOf(project, selectedRefDes, primaryRefDes), [project, selectedRefDes, primaryRefDes]);
  const panel = useMemo(() => panelSelection(project, selectedRefDes, primaryRefDes), [project, selectedRefDes, primaryRefDes]);
  const boardOutline = useMemo(() => selectBoardOutline(shown), [shown]);
  const drillHoles = useMemo(() => selectDrillHoles(shown), [shown]);
  return { componentRows, allResolvedComponents, resolvedComponents, selectedComponent, ...panel, boardOutline, drillHoles };
}

export type HomeDerivedState = ReturnType<typeof useHomeDerivedState>;
