"use client";
// The Home page's derived values for the list's rows and the board views, each recomputed only
// when the shown project or selection it reads changes.
import { useMemo, useRef } from "react";

import { InstanceList } from "@/project/instanceEdits";
import { resolvedComponentOf, selectBoardOutline, selectDrillHoles } from "@/project/selectors";
import type { PcbProject, ResolvedComponent } from "@/project/types";
import { componentRowOf, type ComponentListRow, type ComponentRowCache } from "@/home/list/listModel";

import { selectedComponentOf, viewComponents } from "./homeDerivedState";

interface InstanceLists {
  rows: InstanceList<ComponentListRow>;
  resolved: InstanceList<ResolvedComponent>;
}

function instanceLists(): InstanceLists {
  // Unchanged instances keep their rows, so the list re-renders only what an edit touched.
  const rowCache: ComponentRowCache = new WeakMap();
  return {
    rows: new InstanceList((instance, project) => componentRowOf(instance, project, rowCache)),
    resolved: new InstanceList(resolvedComponentOf),
  };
}

export function useHomeDerivedState(
  /** The project the list and the board views follow (`useShownProject`). */
  shown: PcbProject | null,
  /** The selection the views draw (`useShownSelection`); the panel reads the store's itself. */
  selectedRefDes: readonly string[],
  primaryRefDes: string | null,
  showActiveOnly: boolean,
) {
  // An edit of a few instances replaces their entries in the last lists instead of walking the
  // whole board for each (`InstanceList`).
  const lists = useRef<InstanceLists | null>(null);
  lists.current ??= instanceLists();
  const { rows, resolved } = lists.current;
  const componentRows = useMemo(() => (shown ? rows.of(shown) : []), [rows, shown]);
  const allResolvedComponents = useMemo(() => (shown ? resolved.of(shown) : []), [resolved, shown]);
  const resolvedComponents = useMemo(() => viewComponents(allResolvedComponents, showActiveOnly), [allResolvedComponents, showActiveOnly]);
  const selectedComponent = useMemo(() => selectedComponentOf(shown, selectedRefDes, primaryRefDes), [shown, selectedRefDes, primaryRefDes]);
  const boardOutline = useMemo(() => selectBoardOutline(shown), [shown]);
  const drillHoles = useMemo(() => selectDrillHoles(shown), [shown]);
  return { componentRows, allResolvedComponents, resolvedComponents, selectedComponent, boardOutline, drillHoles };
}

export type HomeDerivedState = ReturnType<typeof useHomeDerivedState>;
