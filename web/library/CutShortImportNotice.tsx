"use client";
// A workbook import whose page died (its web process ended, the program was closed) before its
// last row was stored: the next page to start says so, once, with how far it came.
import { useEffect } from "react";

import { isDesktopHost } from "@/shell/bridge";
import { toast } from "@/shell/toast";

import { takeCutShortImport } from "./native";
import { cutShortImportText, isWorkbookImportRunning } from "./importRecord";

export const CUT_SHORT_IMPORT_TITLE = "Library import cut short";

let asked = false;

/** Asks the host once per document; answers whether a notice was shown. */
export async function tellCutShortImport(): Promise<boolean> {
  if (asked || !isDesktopHost() || isWorkbookImportRunning()) return false;
  asked = true;
  let record;
  try {
    record = await takeCutShortImport();
  } catch (error) {
    console.error("Failed to read the library import record", error);
    return false;
  }
  if (!record) return false;
  // Stays until closed: the library misses parts until the workbook is imported again.
  toast.warning(CUT_SHORT_IMPORT_TITLE, {
    description: cutShortImportText(record.file, record.done, record.total),
    duration: Number.POSITIVE_INFINITY,
    closeButton: true,
  });
  return true;
}

/** For tests: the next call asks again, as a new document would. */
export function forgetCutShortImportAsked() {
  asked = false;
}

export function CutShortImportNotice() {
  useEffect(() => {
    void tellCutShortImport();
  }, []);
  return null;
}
