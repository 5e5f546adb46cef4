import { useSyncExternalStore } from "react";

import { isDesktopHost } from "./bridge";

// The answer never changes during a document's life, so nothing ever signals.
const subscribe = () => () => {};
const serverSnapshot = () => false;

/**
 * False while the page is rendered ahead of time and while it hydrates, then whether the page
 * runs inside the desktop host. Markup that depends on the host uses this, so the built HTML and
 * the first client render agree.
 */
export function useIsDesktop(): boolean {
  return useSyncExternalStore(subscribe, isDesktopHost, serverSnapshot);
}
