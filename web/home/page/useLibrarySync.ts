"use client";
// Keeping the open project matched against the library while the Home page is open: the sync
// once per imported file, instance count and library revision, "Refresh From Library", and the
// panel's write-back.
import { useCallback, useEffect } from "react";

import { batchGetParts, getParts, upsertPart } from "@/library/native";
import { useWorkspaceStore } from "@/project/store";
import { getLibraryPartsForKeys } from "@/project/boardLibraryParts";
import { refreshLibrarySize } from "@/project/librarySize";
import type { PcbProject } from "@/project/types";
import { lazyModule, usePreloadAfterPaint } from "@/shell/lazyModule";
import { toast } from "@/shell/toast";

// The matching code loads after Home's first frame, or with the first project to match.
const librarySync = lazyModule(() => import("@/home/librarySync"));
const loadLibrarySync = async () => librarySync.now() ?? (await librarySync.load());

type LogLevel = "info" | "success" | "error";

export function useLibrarySync(
  pcbProject: PcbProject | null,
  importedFileName: string | null,
  addLog: (message: string, level?: LogLevel) => void,
) {
  const libraryRevision = useWorkspaceStore((s) => s.libraryRevision);
  usePreloadAfterPaint(librarySync);
  const syncWithLibrary = useCallback(
    async (force: boolean) =>
      (await loadLibrarySync()).syncProjectWithLibrary(force, {
        store: useWorkspaceStore,
        getParts: () => getParts(null),
        // Only the parts the board's part numbers match: a library may hold a million.
        matchParts: getLibraryPartsForKeys,
        addLog,
      }),
    [addLog],
  );

  // The key of the last sync lives in the store: a return to the page with the same project and
  // an unchanged library does nothing.
  useEffect(() => {
    void syncWithLibrary(false);
  }, [pcbProject, importedFileName, libraryRevision, syncWithLibrary]);

  const handleRefreshFromLibrary = useCallback(async () => {
    if (await syncWithLibrary(true)) {
      toast.success("Library refreshed", { description: "Current project has been re-matched with latest library records." });
    } else {
      toast.error("Refresh failed", { description: "No active project or library sync failed." });
    }
  }, [syncWithLibrary]);

  // The answer is applied to the project the store holds when it arrives. The project already
  // holds what was written, so only the count is read again: no sync follows.
  const handleUpdatePartLibrary = useCallback(async (partId: string) => {
    await (await loadLibrarySync()).updatePartLibrary(partId, { store: useWorkspaceStore, batchGetParts, upsertPart });
    void refreshLibrarySize();
  }, []);

  return { handleRefreshFromLibrary, handleUpdatePartLibrary };
}
