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
      className="h-full w-full bg-[var(--muted)]"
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
      {/* The bar's strip keeps its place while nothing runs: a bar that came and went would resize
          both panes at each end of an import, and the board view would draw the old board again. */}
      <div className="h-1 w-full shrink-0">{isProcessing && <ProgressBar progress={progress} />}</div>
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
