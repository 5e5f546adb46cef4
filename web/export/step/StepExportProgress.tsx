"use client";
// The running STEP export's progress and its Cancel button, shown once the export has run for a
// moment. The bar above the workspace shows the same progress; this is where it can be stopped.
import { useEffect, useState } from "react";

import { useWorkspaceStore } from "@/project/store";
import { Button } from "@/shell/ui/controls";

export interface StepExportProgressProps {
  /** The running export's cancel; null while no export offers one. */
  cancel: (() => void) | null;
}

export function StepExportProgress({ cancel }: StepExportProgressProps) {
  const progress = useWorkspaceStore((s) => s.progress);
  const [cancelling, setCancelling] = useState(false);
  useEffect(() => setCancelling(false), [cancel]);
  if (!cancel) return null;
  return (
    <div
      role="status"
      aria-label="STEP export"
      className="fixed bottom-10 right-4 z-50 flex items-center gap-3 rounded-md border border-[var(--border)] bg-[var(--popover)] px-4 py-2 text-sm shadow-lg"
    >
      <span>{cancelling ? "Cancelling the STEP export..." : `Exporting STEP solid... ${progress}%`}</span>
      <Button
        disabled={cancelling}
        onClick={() => {
          setCancelling(true);
          cancel();
        }}
      >
        Cancel
      </Button>
    </div>
  );
}
