"use client";
// After the page's web process died, the desktop host loads the start page again with the
// reason in the address; the page says once what happened and takes the reason out of the
// address, so neither a later reload nor a copied address says it again.
import { useEffect } from "react";

import { toast } from "./toast";

export const WEB_PROCESS_ENDED_PARAM = "webProcessEnded";
export const PAGE_RELOADED_TITLE = "The page was reloaded";

const REASONS: Record<string, string> = {
  crashed: "Its web process crashed.",
  memory: "Its web process ran out of memory.",
  terminated: "Its web process was ended.",
};

/** The notice the address carries, or null; an unknown reason still says the page was reloaded. */
export function webProcessNotice(search: string): string | null {
  const reason = new URLSearchParams(search).get(WEB_PROCESS_ENDED_PARAM);
  if (reason === null) return null;
  const why = Object.hasOwn(REASONS, reason) ? REASONS[reason] : "Its web process ended.";
  return `${why} Changes made since the last autosave may be missing.`;
}

/** The address without the notice, everything else kept. */
export function addressWithoutNotice(href: string): string {
  const url = new URL(href);
  url.searchParams.delete(WEB_PROCESS_ENDED_PARAM);
  return url.pathname + url.search + url.hash;
}

export function WebProcessNotice() {
  useEffect(() => {
    const notice = webProcessNotice(window.location.search);
    if (notice === null) return;
    window.history.replaceState(window.history.state, "", addressWithoutNotice(window.location.href));
    toast.warning(PAGE_RELOADED_TITLE, { description: notice });
  }, []);
  return null;
}
