"use client";
// What the page's heavy parts follow: the component list's rows, the board views (their
// components and the selection they draw), the library sync and the autosave signature.
import { startTransition, useEffect, useState } from "react";

import { useWorkspaceStore, type WorkspaceStoreState } from "@/project/store";
import type { PcbProject } from "@/project/types";
import { afterNextPaint } from "@/shell/afterNextPaint";

type Store = Pick<typeof useWorkspaceStore, "getState" | "subscribe">;

/**
 * What `select` reads from the store, once the frame after its change has painted, in a
 * transition, so the rest of the page (the panel, the list's selected row, the status bar, a
 * typed character in its field) paints first and a render of the whole page, thousands of rows
 * or parts never holds it up: the list's rows and the views follow an edit, a selection or a new
 * board (an import, an open, a cleared workspace) in the next frame. Rendering them in the same
 * task, deferred or not, often ran before that frame and held the echo back with it. Until then
 * the page keeps what it showed. The page itself does not render on the change: the panel, the
 * list and the status bar read the store themselves.
 *
 * `select` must be the same function on every render (one at module level).
 */
export function useStoreAfterPaint<T>(select: (state: WorkspaceStoreState) => T, store: Store = useWorkspaceStore): T {
  const [shown, setShown] = useState(() => select(store.getState()));
  useEffect(() => {
    let wanted = shown;
    let cancel: (() => void) | null = null;
    const follow = (next: T) => {
      if (next === wanted) return;
      wanted = next;
      // A further change before the frame paints waits for the frame after it.
      cancel?.();
      cancel = afterNextPaint(() => {
        cancel = null;
        startTransition(() => setShown(next));
      });
    };
    // A change between the render and this effect is followed too.
    follow(select(store.getState()));
    const unsubscribe = store.subscribe((state) => follow(select(state)));
    return () => {
      unsubscribe();
      cancel?.();
    };
    // `shown` is only where following starts: a new value needs no new subscription.
  }, [select, store]);
  return shown;
}

const storeProject = (s: WorkspaceStoreState) => s.pcbProject;
const storeSelectedRefDes = (s: WorkspaceStoreState) => s.selectedRefDes;
const storePrimaryRefDes = (s: WorkspaceStoreState) => s.primaryRefDes;

/** The store's project, after paint (`useStoreAfterPaint`). */
export function useShownProject(store: Store = useWorkspaceStore): PcbProject | null {
  return useStoreAfterPaint(storeProject, store);
}

/** The store's selection, after paint: what the board views draw as selected. */
export function useShownSelection(store: Store = useWorkspaceStore): { selectedRefDes: string[]; primaryRefDes: string | null } {
  return { selectedRefDes: useStoreAfterPaint(storeSelectedRefDes, store), primaryRefDes: useStoreAfterPaint(storePrimaryRefDes, store) };
}
