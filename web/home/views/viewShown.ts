"use client";
// Whether the board view below is on screen. The Home page keeps a view it has shown mounted
// while the other one shows; a hidden view draws nothing and answers no keys. The context holds
// one flag object per view place, never replaced: a switch changes the flag, not the context, so
// nothing renders for it but what reads the flag (the 3D view's scene, behind its renderer's
// bridge of the page's contexts, would otherwise render again on every switch, and the 2D view
// with it), and a view may act on it in its own listener without rendering at all.
import { createContext, useContext, useSyncExternalStore } from "react";

export interface ViewShownFlag {
  readonly shown: boolean;
  /** Calls `listener` after each change, synchronously; answers the function that stops it. */
  subscribe(listener: () => void): () => void;
}

export interface SettableViewShownFlag extends ViewShownFlag {
  set(shown: boolean): void;
}

export function createViewShownFlag(shown: boolean): SettableViewShownFlag {
  const listeners = new Set<() => void>();
  const flag = {
    shown,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    set(next: boolean) {
      if (flag.shown === next) return;
      flag.shown = next;
      for (const listener of [...listeners]) listener();
    },
  };
  return flag;
}

/** Outside the Home page's view places a view is always on screen. */
const ALWAYS_SHOWN: ViewShownFlag = { shown: true, subscribe: () => () => {} };

export const ViewShownContext = createContext<ViewShownFlag>(ALWAYS_SHOWN);

/** The flag itself, for a view that reads it when it needs it and listens for its changes. */
export function useViewShownFlag(): ViewShownFlag {
  return useContext(ViewShownContext);
}

/** Whether the view is on screen; the caller renders again when that changes. */
export function useViewShown(): boolean {
  const flag = useContext(ViewShownContext);
  const read = () => flag.shown;
  return useSyncExternalStore(flag.subscribe, read, read);
}
