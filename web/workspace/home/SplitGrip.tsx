"use client";
// The draggable divider between two panes, with a grip in its middle.
import { GripHorizontal, GripVertical } from "lucide-react";
import { Separator } from "react-resizable-panels";

import { cn } from "@/shell/cn";

export function SplitGrip({ direction }: { direction: "horizontal" | "vertical" }) {
  const horizontal = direction === "horizontal";
  return (
    <Separator
      className={cn(
        "group relative flex shrink-0 items-center justify-center bg-[var(--border)] transition-colors hover:bg-[var(--primary)] data-[separator=active]:bg-[var(--primary)]",
        horizontal ? "w-1" : "h-1",
      )}
    >
      <span
        aria-hidden="true"
        className={cn(
          "z-10 flex items-center justify-center rounded-sm border border-[var(--border)] bg-[var(--background)] text-[var(--muted-foreground)]",
          horizontal ? "h-6 w-3" : "h-3 w-6",
        )}
      >
        {horizontal ? <GripVertical size={10} /> : <GripHorizontal size={10} />}
      </span>
    </Separator>
  );
}
