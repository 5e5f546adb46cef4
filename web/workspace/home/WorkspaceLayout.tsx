"use client";
// The workspace area of the Home page: the progress bar while something runs, then the left
// column and the views side by side, split 30/70 with a grip (the left between 20 % and 45 %).
import type { ReactNode } from "react";
import { Group, Panel } from "react-resizable-panels";

import { SplitGrip } from "./SplitGrip";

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
      <Group orientation="horizontal" className="min-h-0 flex-1">
        <Panel defaultSize="30" minSize="20" maxSize="45" className="min-w-0">
          {left}
        </Panel>
        <SplitGrip direction="horizontal" />
        <Panel defaultSize="70" className="flex min-w-0 flex-col">
          {right}
        </Panel>
      </Group>
    </div>
  );
}
