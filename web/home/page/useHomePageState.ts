"use client";
// The Home page's own state, lost when the page is left: the views' filters and the stack-up
// editor's open flag. What the last ODB++ import left behind lives with that import.
import { useMemo, useState } from "react";

import type { ViewSideFilter } from "@/project/viewTypes";

export function useHomePageState() {
  const [showActiveOnly, setShowActiveOnly] = useState(false);
  const [sideFilter, setSideFilter] = useState<ViewSideFilter>("all");
  const [stackupEditorOpen, setStackupEditorOpen] = useState(false);

  return useMemo(
    () => ({ showActiveOnly, setShowActiveOnly, sideFilter, setSideFilter, stackupEditorOpen, setStackupEditorOpen }),
    [showActiveOnly, sideFilter, stackupEditorOpen],
  );
}

export type HomePageState = ReturnType<typeof useHomePageState>;
