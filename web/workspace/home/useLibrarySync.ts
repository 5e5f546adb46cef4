"use client";
// Keeping the open project matched against the library while the Home page is open: the sync
// once per imported file and instance count, "Refresh From Library", and the panel's write-back.
import { useCallback, useEffect, useRef } from "react";
import { toast } from "sonner";

import { batchGetParts, getParts, upsertPart } from "@/library/native";
import { useWorkspaceStore } from "@/project/store";
import type { PcbProject } from "@/project/types";
import { syncProjectWithLibrary, updatePartLibrary } from "@/workspace/librarySync";

type LogLevel = "info" | "success" | "error";

export function useLibrarySync(
  pcbProject: PcbProject | null,
  importedFileName: string | null,
  addLog: (message: string, level?: LogLevel) => void,
) {
  // Dropped with the page, so the next visit syncs the open project again.
  const lastLibrarySyncKey = useRef<string | null>(null);

  const syncWithLibrary = useCallback(
    (force: boolean) =>
      syncProjectWithLibrary(force, {
        store: useWorkspaceStore,
        getParts: () => getParts(null),
        addLog,
        lastKey: lastLibrarySyncKey,
      }),
    [addLog],
  );

  useEffect(() => {
    void syncWithLibrary(false);
  }, [pcbProject, importedFileName, syncWithLibrary]);

  const handleRefreshFromLibrary = useCallback(async () => {
    if (await syncWithLibrary(true)) {
      toast.success("Library refreshed", { description: "Current project has been re-matched with latest library records." });
    } else {
      toast.error("Refresh failed", { description: "No active project or library sync failed." });
    }
  }, [syncWithLibrary]);

  // The answer is applied to the project the store holds when it arrives.
  const handleUpdatePartLibrary = useCallback(
    (partId: string) => updatePartLibrary(partId, { store: useWorkspaceStore, batchGetParts, upsertPart }),
    [],
  );

  return { handleRefreshFromLibrary, handleUpdatePartLibrary };
}
