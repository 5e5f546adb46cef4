"use client";
// The Home page's derived values for the list's rows and the board views, each recomputed only
// when the shown project or selection it reads changes.
import { useMemo, useRef } from "react";

import { selectBoardOutline, selectDrillHoles, selectResolvedComponents } from "@/project/selectors";
import type { PcbProject } from "@/project/types";
import { buildComponentRows, type ComponentRowCache } from "@/home/list/listModel";

import { selectedComponentOf, viewComponents } from "./homeDerivedState";

export function useHomeDerivedState(
  /** The project the list and the board views follow (`useShownProject`). */
  shown: PcbProject | null,
  /** The selection the views draw (`useShownSelection`); the panel reads the store's itself. */
  selectedRefDes: readonly string[],
  primaryRefDes: string | null,
  showActiveOnly: boolean,
) {
  // Unchanged instances keep their rows, so the list re-renders only what an edit touched.
  const rowCache = useRef<ComponentRowCache>(new WeakMap());
  const componentRows = useMemo(() => buildComponentRows(shown, rowCache.current), [shown]);
  const allResolvedComponents = useMemo(() => selectResolvedComponents(shown), [shown]);
  const resolvedComponents = useMemo(() => viewComponents(allResolvedComponents, showActiveOnly), [allResolvedComponents, showActiveOnly]);
  const selectedComponent = useMemo(() => selectedComponentOf(shown, selectedRefDes, primaryRefDes), [shown, selectedRefDes, primaryRefDes]);
  const boardOutline = useMemo(() => selectBoardOutline(shown), [shown]);
  const drillHoles = useMemo(() => selectDrillHoles(shown), [shown]);
  return { componentRows, allResolvedComponents, resolvedComponents, selectedComponent, boardOutline, drillHoles };
}

export type HomeDerivedState = ReturnType<typeof useHomeDerivedState>;
