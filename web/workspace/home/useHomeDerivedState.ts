"use client";
// The Home page's derived values, each recomputed only when the project or the selection it
// reads changes.
import { useMemo } from "react";

import { selectBoardOutline, selectDrillHoles, selectResolvedComponents } from "@/project/selectors";
import type { PcbProject } from "@/project/types";
import { buildComponentRows } from "@/workspace/list/listModel";

import { panelSelection, selectedComponentOf, viewComponents } from "./homeDerivedState";

export function useHomeDerivedState(
  project: PcbProject | null,
  selectedRefDes: readonly string[],
  primaryRefDes: string | null,
  showActiveOnly: boolean,
) {
  const componentRows = useMemo(() => buildComponentRows(project), [project]);
  const allResolvedComponents = useMemo(() => selectResolvedComponents(project), [project]);
  const resolvedComponents = useMemo(() => viewComponents(allResolvedComponents, showActiveOnly), [allResolvedComponents, showActiveOnly]);
  const selectedComponent = useMemo(() => selectedComponentOf(project, selectedRefDes, primaryRefDes), [project, selectedRefDes, primaryRefDes]);
  const panel = useMemo(() => panelSelection(project, selectedRefDes, primaryRefDes), [project, selectedRefDes, primaryRefDes]);
  const boardOutline = useMemo(() => selectBoardOutline(project), [project]);
  const drillHoles = useMemo(() => selectDrillHoles(project), [project]);
  return { componentRows, allResolvedComponents, resolvedComponents, selectedComponent, ...panel, boardOutline, drillHoles };
}

export type HomeDerivedState = ReturnType<typeof useHomeDerivedState>;
