"use client";
// The status bar shows the side filter and the cursor only while the 2D view is up.
import { useEffect } from "react";

import { useWorkspaceStore } from "@/project/store";
import type { ViewMode, ViewSideFilter } from "@/project/viewTypes";

export function useViewerStatus(viewMode: ViewMode, sideFilter: ViewSideFilter) {
  useEffect(() => {
    const { setViewerCoords, setCurrentSide } = useWorkspaceStore.getState();
    if (viewMode !== "2d") {
      setViewerCoords(null);
      setCurrentSide(null);
    } else {
      setCurrentSide(sideFilter);
    }
  }, [viewMode, sideFilter]);
}
