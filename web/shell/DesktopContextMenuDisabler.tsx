"use client";
import { useEffect } from "react";

import { isDesktopHost } from "./bridge";

/**
 * Keeps the web view's own context menu (reload, inspect) away inside the desktop host. Only the
 * default action is cancelled, so the pages' own context menus still receive the event. A plain
 * browser keeps its menu.
 */
export function DesktopContextMenuDisabler() {
  useEffect(() => {
    if (!isDesktopHost()) return;
    const cancel = (event: Event) => event.preventDefault();
    document.addEventListener("contextmenu", cancel);
    return () => document.removeEventListener("contextmenu", cancel);
  }, []);
  return null;
}
