"use client";
// The two kinds of row in the component list: a group under its part number, and one placed
// component. Memoised, so an edit re-renders only the rows whose values changed.
import { ChevronDown, ChevronRight, Eye, EyeOff } from "lucide-react";
import { memo, useEffect, useLayoutEffect, useRef, type MouseEvent } from "react";

import { cn } from "@/shell/cn";

import type { ComponentListGroupItem, ComponentListRow, TriState } from "./listModel";
import { formatPower, isActiveFlag, isEffectivelyVisible } from "./listModel";

export const ROW_GRID = "grid grid-cols-[44px_minmax(80px,1fr)_104px_40px] items-center";
// Rows are laid out and painted on their own, so a row that mounts while scrolling touches no other.
const ROW_CONTAIN = "[contain:strict]";
/** The height of every list row (`h-7`), borders included. */
export const ROW_HEIGHT_PX = 28;

const stop = (e: MouseEvent) => e.stopPropagation();

/** A checkbox that can also show the mixed state; green when ticked. */
export function TriStateCheckbox({
  state,
  onToggle,
  label,
}: {
  state: TriState;
  onToggle: () => void;
  label: string;
}) {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (ref.current) ref.current.indeterminate = state === "indeterminate";
  }, [state]);
  return (
    <input
      ref={ref}
      type="checkbox"
      aria-label={label}
      checked={state === true}
      onChange={onToggle}
      onClick={stop}
      className="size-3.5 cursor-pointer accent-emerald-600"
    />
  );
}

function EyeButton({ open, title, onClick }: { open: boolean; title: string; onClick: () => void }) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      onClick={(e) => {
        e.stopPropagation();
        onClick();
      }}
      className="mx-auto flex size-6 items-center justify-center rounded text-[var(--muted-foreground)] hover:bg-neutral-500/15 hover:text-[var(--foreground)]"
    >
      {open ? <Eye size={14} /> : <EyeOff size={14} />}
    </button>
  );
}

/**
 * The list hands a row's elements to another row when a sort or an edit moves rows; focus
 * inside them belonged to the row that left, so it is let go rather than handed on.
 */
function useDropFocusOnReuse(identity: string) {
  const element = useRef<HTMLDivElement>(null);
  const shown = useRef(identity);
  useLayoutEffect(() => {
    if (shown.current === identity) return;
    shown.current = identity;
    const focused = document.activeElement;
    if (focused instanceof HTMLElement && element.current?.contains(focused)) focused.blur();
  }, [identity]);
  return element;
}

export interface GroupRowProps {
  item: ComponentListGroupItem;
  onClick: (key: string) => void;
  onToggleActive: (item: ComponentListGroupItem) => void;
  onToggleVisible: (item: ComponentListGroupItem) => void;
}

export const GroupRow = memo(function GroupRow({ item, onClick, onToggleActive, onToggleVisible }: GroupRowProps) {
  const element = useDropFocusOnReuse(item.partNumber);
  return (
    <div
      ref={element}
      role="row"
      aria-label={`Group ${item.partNumber}`}
      aria-expanded={item.isExpanded}
      onClick={() => onClick(item.partNumber)}
      className={cn(ROW_GRID, ROW_CONTAIN, "h-7 cursor-pointer border-b border-[var(--border)] bg-[var(--muted)] px-2 text-xs font-semibold select-none")}
    >
      <div className="flex justify-center">
        <TriStateCheckbox state={item.activeState} onToggle={() => onToggleActive(item)} label={`Active ${item.partNumber}`} />
      </div>
      <div className="flex min-w-0 items-center gap-1">
        {item.isExpanded ? <ChevronDown size={14} className="shrink-0" /> : <ChevronRight size={14} className="shrink-0" />}
        <span className="truncate" title={item.partNumber}>
          {item.partNumber}
        </span>
        <span className="shrink-0 font-normal text-[var(--muted-foreground)]">({item.count})</span>
      </div>
      <div className="text-right tabular-nums">{item.totalPower !== 0 ? formatPower(item.totalPower) : ""}</div>
      <EyeButton
        open={item.visibleState !== false}
        title={item.visibleState === true ? "Hide group" : "Show group"}
        onClick={() => onToggleVisible(item)}
      />
    </div>
  );
});

export interface ComponentRowProps {
  row: ComponentListRow;
  selected: boolean;
  activeOnly: boolean;
  onClick: (row: ComponentListRow, e: MouseEvent) => void;
  onContextMenu: (row: ComponentListRow, e: MouseEvent) => void;
  onToggleActive: (row: ComponentListRow) => void;
  onToggleVisible: (row: ComponentListRow, effectivelyVisible: boolean) => void;
}

export const ComponentRow = memo(function ComponentRow({
  row,
  selected,
  activeOnly,
  onClick,
  onContextMenu,
  onToggleActive,
  onToggleVisible,
}: ComponentRowProps) {
  const active = isActiveFlag(row);
  const visible = isEffectivelyVisible(row, activeOnly);
  const power = row.powerDissipationW;
  const hasPower = typeof power === "number" && Number.isFinite(power);
  const eyeTitle = activeOnly && !active ? "Hidden by active-only filter" : visible ? "Hide component" : "Show component";
  const element = useDropFocusOnReuse(row.refDes);
  return (
    <div
      ref={element}
      role="row"
      aria-label={row.refDes}
      aria-selected={selected}
      onClick={(e) => onClick(row, e)}
      onContextMenu={(e) => onContextMenu(row, e)}
      className={cn(
        ROW_GRID,
        ROW_CONTAIN,
        "h-7 cursor-pointer border-b border-[var(--border)]/50 px-2 text-xs select-none hover:bg-neutral-500/10",
        selected && "bg-emerald-500/15 hover:bg-emerald-500/20",
        !visible && "text-[var(--muted-foreground)]",
        activeOnly && !active && "opacity-70",
      )}
    >
      <div className="flex justify-center">
        <TriStateCheckbox state={active} onToggle={() => onToggleActive(row)} label={`Active ${row.refDes}`} />
      </div>
      <div className="truncate pl-5" title={row.refDes}>
        {row.refDes}
      </div>
      <div
        className={cn(
          "text-right tabular-nums",
          selected && hasPower && power !== 0 && "font-semibold text-emerald-600 dark:text-emerald-400",
        )}
      >
        {power !== undefined ? formatPower(power) : "-"}
      </div>
      <EyeButton open={visible} title={eyeTitle} onClick={() => onToggleVisible(row, visible)} />
    </div>
  );
});
