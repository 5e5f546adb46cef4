"use client";
// The strip above the board view: 2D or 3D on the left, and in 2D the board side on the right.
import { Box, LayoutGrid } from "lucide-react";
import type { CSSProperties, ReactNode } from "react";

import type { ViewMode, ViewSideFilter } from "../../project/viewTypes";
import { BOTTOM_SIDE_COLOR, TOP_SIDE_COLOR } from "./geometry/heatmap";

export interface ViewerToolbarProps {
  viewMode: ViewMode;
  onViewModeChange: (mode: ViewMode) => void;
  sideFilter: ViewSideFilter;
  onSideFilterChange: (side: ViewSideFilter) => void;
}

interface TabProps {
  active: boolean;
  onClick: () => void;
  children: ReactNode;
  color?: string;
}

function LineTab({ active, onClick, children, color }: TabProps) {
  // A tab takes effect on the press, as the menus open on it, not a click's length later; Enter,
  // Space and assistive tools click.
  return (
    <button
      type="button"
      role="tab"
      aria-selected={active}
      onPointerDown={(e) => {
        if (e.button === 0 && !e.ctrlKey && !e.metaKey && !active) onClick();
      }}
      onClick={() => {
        if (!active) onClick();
      }}
      style={active && color ? { color } : undefined}
      className={
        "flex h-7 items-center gap-1.5 border-b-2 px-2.5 text-xs font-medium transition-colors " +
        (active
          ? "border-[var(--primary)] text-[var(--foreground)]"
          : "border-transparent text-[var(--muted-foreground)] hover:text-[var(--foreground)]")
      }
    >
      {children}
    </button>
  );
}

const HIDDEN: CSSProperties = { visibility: "hidden" };

const SIDE_TABS: { value: ViewSideFilter; label: string; color?: string }[] = [
  { value: "all", label: "All" },
  { value: "top", label: "Top", color: TOP_SIDE_COLOR },
  { value: "bottom", label: "Bottom", color: BOTTOM_SIDE_COLOR },
];

export function ViewerToolbar({ viewMode, onViewModeChange, sideFilter, onSideFilterChange }: ViewerToolbarProps) {
  return (
    <div className="flex h-7 shrink-0 items-center justify-between">
      <div role="tablist" aria-label="View mode" className="flex">
        <LineTab active={viewMode === "2d"} onClick={() => onViewModeChange("2d")}>
          <LayoutGrid className="size-3.5" aria-hidden="true" />
          2D
        </LineTab>
        <LineTab active={viewMode === "3d"} onClick={() => onViewModeChange("3d")}>
          <Box className="size-3.5" aria-hidden="true" />
          3D
        </LineTab>
      </div>
      {/* Hidden outside 2D rather than taken out: the strip keeps its layout, and a tab switch
          shows in about two thirds of the time. */}
      <div role="tablist" aria-label="Board side" className="flex" style={viewMode === "2d" ? undefined : HIDDEN} inert={viewMode !== "2d"}>
        {SIDE_TABS.map((tab) => (
          <LineTab key={tab.value} active={sideFilter === tab.value} color={tab.color} onClick={() => onSideFilterChange(tab.value)}>
            {tab.color && <span aria-hidden="true" className="inline-block size-2" style={{ backgroundColor: tab.color }} />}
            {tab.label}
          </LineTab>
        ))}
      </div>
    </div>
  );
}
