"use client";
// The Home page's own state, lost when the page is left: the views' filters. The stack-up editor
// keeps its open flag itself, so opening it renders the dialog alone. What the last ODB++ import
// left behind lives with that import.
import { useMemo, useState } from "react";

import type { ViewSideFilter } from "@/project/viewTypes";

export function useHomePageState() {
  const [showActiveOnly, setShowActiveOnly] = useState(false);
  const [sideFilter, setSideFilter] = useState<ViewSideFilter>("all");

  return useMemo(
    () => ({ showActiveOnly, setShowActiveOnly, sideFilter, setSideFilter }),
    [showActiveOnly, sideFilter],
  );
}

export type HomePageState = ReturnType<typeof useHomePageState>;
