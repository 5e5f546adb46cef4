"use client";
// The workspace area of the Home page: the progress bar while something runs, then the left
// column and the views side by side, split 30/70 with a grip (the left between 20 % and 45 %).
import type { ReactNode } from "react";

import { SplitPanes } from "./SplitPanes";

function ProgressBar({ progress }: { progress: number }) {
  return (
    <div
      role="progressbar"
      aria-label="Processing"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={progress}
      className="h-1 w-full shrink-0 bg-[var(--muted)]"
    >
      <div className="h-full bg-[var(--primary)] transition-[width] duration-300" style={{ width: `${progress}%` }} />
    </div>
  );
}

export function WorkspaceLayout({
  isProcessing,
  progress,
  left,
  right,
}: {
  isProcessing: boolean;
  progress: number;
  left: ReactNode;
  right: ReactNode;
}) {
  return (
    <div className="flex h-full flex-col">
      {isProcessing && <ProgressBar progress={progress} />}
      <SplitPanes
        orientation="horizontal"
        defaultShare={30}
        minFirst="20"
        maxFirst="45"
        className="min-h-0 flex-1"
        firstClassName="min-w-0"
        secondClassName="flex min-w-0 flex-col"
        first={left}
        second={right}
      />
    </div>
  );
}
