"use client";
// The two kinds of row in the component list: a group under its part number, and one placed
// component. A fast scroll builds several rows a frame, so a row is kept to a few plain
// elements: the cells are the grid's items, icons are drawn by CSS, and a component row runs
// no effect. Memoised, so an edit re-renders only the rows whose values changed.
import { memo, useEffect, useRef, type MouseEvent, type PointerEvent } from "react";

import type { ComponentListGroupItem, ComponentListRow, TriState } from "./listModel";
import { formatPower, isActiveFlag, isEffectivelyVisible } from "./listModel";
import icons from "./rowIcons.module.css";

export const ROW_GRID = "grid grid-cols-[44px_minmax(80px,1fr)_104px_40px] items-center";
/** The height of every list row (`h-7`), borders included. */
export const ROW_HEIGHT_PX = 28;

// Rows are laid out and painted on their own, so a row that mounts while scrolling touches no other.
const ROW_BASE = `${ROW_GRID} [contain:strict] h-7 cursor-pointer px-2 text-xs select-none`;
const GROUP_ROW = `${ROW_BASE} border-b border-[var(--border)] bg-[var(--muted)] font-semibold`;
const CHECKBOX = "size-3.5 cursor-pointer justify-self-center accent-emerald-600";
const EYE_BUTTON =
  "flex size-6 items-center justify-center justify-self-center rounded hover:bg-neutral-500/15";
const EYE_OPEN = `${EYE_BUTTON} ${icons.eye}`;
const EYE_CLOSED = `${EYE_BUTTON} ${icons.eyeOff}`;
const GROUP_NAME = "col-span-2 flex min-w-0 items-center gap-1";
const GROUP_POWER = "ml-auto shrink-0 pl-2 tabular-nums";
const GROUP_NAME_OPEN = `${GROUP_NAME} ${icons.chevronDown}`;
const GROUP_NAME_CLOSED = `${GROUP_NAME} ${icons.chevronRight}`;
const POWER = "text-right tabular-nums";
const POWER_EMPHASISED = `${POWER} font-semibold text-emerald-600 dark:text-emerald-400`;

/** A component row's classes by (selected, shown, dimmed), built once. */
const COMPONENT_ROW: readonly string[] = Array.from({ length: 8 }, (_, bits) => {
  const selected = (bits & 1) !== 0;
  const shown = (bits & 2) !== 0;
  const dimmed = (bits & 4) !== 0;
  return [
    ROW_BASE,
    "border-b border-[var(--border)]/50",
    selected ? "bg-emerald-500/15 hover:bg-emerald-500/20" : "hover:bg-neutral-500/10",
    shown ? "" : "text-[var(--muted-foreground)]",
    dimmed ? "opacity-70" : "",
  ]
    .filter(Boolean)
    .join(" ");
});

export function componentRowClass(selected: boolean, shown: boolean, dimmed: boolean): string {
  return COMPONENT_ROW[(selected ? 1 : 0) | (shown ? 2 : 0) | (dimmed ? 4 : 0)];
}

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
  return <input ref={ref} type="checkbox" aria-label={label} checked={state === true} onChange={onToggle} onClick={stop} className={CHECKBOX} />;
}

// Called as a function, not rendered as a component: one component fewer for each row built.
function eyeButton(open: boolean, title: string, onClick: () => void) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      onClick={(e) => {
        e.stopPropagation();
        onClick();
      }}
      className={open ? EYE_OPEN : EYE_CLOSED}
    />
  );
}

export interface GroupRowProps {
  item: ComponentListGroupItem;
  onClick: (key: string, e: MouseEvent) => void;
  onPress: (key: string, e: PointerEvent) => void;
  onToggleActive: (item: ComponentListGroupItem) => void;
  onToggleVisible: (item: ComponentListGroupItem) => void;
}

export const GroupRow = memo(function GroupRow({ item, onClick, onPress, onToggleActive, onToggleVisible }: GroupRowProps) {
  return (
    <div
      role="row"
      aria-label={`Group ${item.partNumber}`}
      aria-expanded={item.isExpanded}
      onPointerDown={(e) => onPress(item.partNumber, e)}
      onClick={(e) => onClick(item.partNumber, e)}
      className={GROUP_ROW}
    >
      <TriStateCheckbox state={item.activeState} onToggle={() => onToggleActive(item)} label={`Active ${item.partNumber}`} />
      {/* The part number may run on under the power column, whose total is short or empty, and
          the total stays right-aligned under the header's power button. */}
      <div className={item.isExpanded ? GROUP_NAME_OPEN : GROUP_NAME_CLOSED}>
        <span className="truncate" title={item.partNumber}>
          {item.partNumber}
        </span>
        <span className="shrink-0 font-normal text-[var(--muted-foreground)]">({item.count})</span>
        {item.totalPower !== 0 && <span className={GROUP_POWER}>{formatPower(item.totalPower)}</span>}
      </div>
      {eyeButton(item.visibleState !== false, item.visibleState === true ? "Hide group" : "Show group", () => onToggleVisible(item))}
    </div>
  );
});

export interface ComponentRowProps {
  row: ComponentListRow;
  selected: boolean;
  activeOnly: boolean;
  onClick: (row: ComponentListRow, e: MouseEvent) => void;
  onPress: (row: ComponentListRow, e: PointerEvent) => void;
  onContextMenu: (row: ComponentListRow, e: MouseEvent) => void;
  onToggleActive: (row: ComponentListRow) => void;
  onToggleVisible: (row: ComponentListRow, effectivelyVisible: boolean) => void;
}

export const ComponentRow = memo(function ComponentRow({
  row,
  selected,
  activeOnly,
  onClick,
  onPress,
  onContextMenu,
  onToggleActive,
  onToggleVisible,
}: ComponentRowProps) {
  const active = isActiveFlag(row);
  const visible = isEffectivelyVisible(row, activeOnly);
  const power = row.powerDissipationW;
  const hasPower = typeof power === "number" && Number.isFinite(power);
  const eyeTitle = activeOnly && !active ? "Hidden by active-only filter" : visible ? "Hide component" : "Show component";
  return (
    <div
      role="row"
      aria-label={row.refDes}
      aria-selected={selected}
      onPointerDown={(e) => onPress(row, e)}
      onClick={(e) => onClick(row, e)}
      onContextMenu={(e) => onContextMenu(row, e)}
      className={componentRowClass(selected, visible, activeOnly && !active)}
    >
      <input type="checkbox" aria-label={`Active ${row.refDes}`} checked={active} onChange={() => onToggleActive(row)} onClick={stop} className={CHECKBOX} />
      <div className="truncate pl-5" title={row.refDes}>
        {row.refDes}
      </div>
      <div className={selected && hasPower && power !== 0 ? POWER_EMPHASISED : POWER}>{power !== undefined ? formatPower(power) : "-"}</div>
      {eyeButton(visible, eyeTitle, () => onToggleVisible(row, visible))}
    </div>
  );
});
