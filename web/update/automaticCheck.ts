// The quiet check every menu bar schedules inside the desktop host: one check 8 seconds after
// the bar mounts, and a toast only when a newer release exists.
import { isDesktopHost } from "@/shell/bridge";
import { EDITION } from "@/shell/edition";
import { toast } from "@/shell/toast";

import { checkLatestRelease } from "./native";

export const AUTOMATIC_CHECK_DELAY_MS = 8000;

/**
 * Starts the timer; returns the function that cancels it when the bar unmounts. A check that is
 * already under way is left to finish and its answer dropped. Failures stay silent.
 */
export function scheduleAutomaticUpdateCheck(openUpdateDialog: () => void): () => void {
  if (!isDesktopHost()) return () => {};
  let mounted = true;
  const timer = setTimeout(() => {
    checkLatestRelease().then(
      (info) => {
        if (!mounted || info?.updateAvailable !== true) return;
        toast.info(EDITION.copy.updateToastTitle(info.latestVersion), {
          description: EDITION.copy.updateToastBody,
          action: { label: EDITION.copy.updateToastAction, onClick: () => openUpdateDialog() },
        });
      },
      () => {},
    );
  }, AUTOMATIC_CHECK_DELAY_MS);
  return () => {
    mounted = false;
    clearTimeout(timer);
  };
}
