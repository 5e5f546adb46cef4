"use client";
// The Home page's own state, lost when the page is left: the views' filters, what the last
// ODB++ import left behind, and the stack-up editor's open flag.
import { useCallback, useMemo, useState } from "react";

import type { Stackup } from "@/workspace/stackup";
import type { ViewSideFilter } from "@/workspace/viewTypes";

export function useHomePageState() {
  const [showActiveOnly, setShowActiveOnly] = useState(false);
  const [sideFilter, setSideFilter] = useState<ViewSideFilter>("all");
  const [loadedOdbFile, setLoadedOdbFile] = useState<File | null>(null);
  const [lastOdbDiagnostics, setLastOdbDiagnostics] = useState<unknown>(null);
  const [lastOdbDiagnosticsMetadata, setLastOdbDiagnosticsMetadata] = useState<unknown>(null);
  const [odbStackup, setOdbStackup] = useState<Stackup | null>(null);
  const [odbExplicitThicknessMm, setOdbExplicitThicknessMm] = useState<number | null>(null);
  const [stackupEditorOpen, setStackupEditorOpen] = useState(false);
  // Kept for the lifecycle hook, which may report it; nothing reads it.
  const [, setIsProjectDirty] = useState(false);

  // An IDF import or an open forgets what the last ODB++ import left.
  const clearOdbState = useCallback(() => {
    setLoadedOdbFile(null);
    setOdbExplicitThicknessMm(null);
    setLastOdbDiagnostics(null);
    setLastOdbDiagnosticsMetadata(null);
    setOdbStackup(null);
  }, []);

  return useMemo(
    () => ({
      showActiveOnly,
      setShowActiveOnly,
      sideFilter,
      setSideFilter,
      loadedOdbFile,
      setLoadedOdbFile,
      lastOdbDiagnostics,
      setLastOdbDiagnostics,
      lastOdbDiagnosticsMetadata,
      setLastOdbDiagnosticsMetadata,
      odbStackup,
      setOdbStackup,
      odbExplicitThicknessMm,
      setOdbExplicitThicknessMm,
      stackupEditorOpen,
      setStackupEditorOpen,
      setIsProjectDirty,
      clearOdbState,
    }),
    [showActiveOnly, sideFilter, loadedOdbFile, lastOdbDiagnostics, lastOdbDiagnosticsMetadata, odbStackup, odbExplicitThicknessMm, stackupEditorOpen, clearOdbState],
  );
}

export type HomePageState = ReturnType<typeof useHomePageState>;
