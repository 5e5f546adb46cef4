"use client";
// Two panes side by side or one above the other with a grip between them that the user drags,
// or moves with the arrow keys once focused (Home and End go to the limits); a double click puts
// it back where it started. The split is the first pane's share of the room the grip leaves, so
// it keeps its proportion as the window is resized; limits in pixels also hold then, as the
// panes' minimum sizes.
import { GripHorizontal, GripVertical } from "lucide-react";
import { useEffect, useId, useRef, useState, type CSSProperties, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";

import { cn } from "@/shell/cn";

/** A pane's size limit: pixels as a number, percent of the room as a string ("20"). */
export type PaneLimit = number | string;

export interface PaneLimits {
  minFirst?: PaneLimit;
  maxFirst?: PaneLimit;
  minSecond?: PaneLimit;
}

/** How far one arrow key moves the grip, in percent of the room. */
const KEY_STEP = 5;

function percentOf(limit: PaneLimit | undefined, room: number, otherwise: number): number {
  if (limit === undefined) return otherwise;
  if (typeof limit === "string") return Number(limit);
  return room > 0 ? (limit / room) * 100 : 0;
}

/** The first pane's least and greatest share, in percent, of a room of `room` pixels. */
export function shareLimits(limits: PaneLimits, room: number): { min: number; max: number } {
  const min = percentOf(limits.minFirst, room, 0);
  const max = Math.min(percentOf(limits.maxFirst, room, 100), 100 - percentOf(limits.minSecond, room, 0));
  return { min, max: Math.max(min, max) };
}

function clampShare(share: number, limits: PaneLimits, room: number): number {
  const { min, max } = shareLimits(limits, room);
  return Math.min(Math.max(share, min), max);
}

export interface SplitPanesProps extends PaneLimits {
  /** "horizontal": the panes side by side, the grip a vertical bar between them. */
  orientation: "horizontal" | "vertical";
  /** The first pane's share of the room at the start, in percent. */
  defaultShare: number;
  first: ReactNode;
  second: ReactNode;
  className?: string;
  firstClassName?: string;
  secondClassName?: string;
}

export function SplitPanes({
  orientation,
  defaultShare,
  first,
  second,
  className,
  firstClassName,
  secondClassName,
  ...limits
}: SplitPanesProps) {
  const horizontal = orientation === "horizontal";
  const [share, setShare] = useState(defaultShare);
  const [dragging, setDragging] = useState(false);
  const group = useRef<HTMLDivElement>(null);
  const grip = useRef<HTMLDivElement>(null);
  const drag = useRef<{ from: number; share: number } | null>(null);
  const firstId = useId();

  /** The pixels the two panes share: the group's length less the grip's. */
  const room = () => {
    const g = group.current?.getBoundingClientRect();
    const s = grip.current?.getBoundingClientRect();
    if (!g) return 0;
    return Math.max(0, horizontal ? g.width - (s?.width ?? 0) : g.height - (s?.height ?? 0));
  };
  // The limits the grip announces depend on the room when they are in pixels. The observer
  // reports the first size once the page has laid out, so the start forces no layout of its own.
  const [measuredRoom, setMeasuredRoom] = useState(0);
  useEffect(() => {
    const measure = () => setMeasuredRoom(room());
    if (!group.current || typeof ResizeObserver === "undefined") return measure();
    const observer = new ResizeObserver(measure);
    observer.observe(group.current);
    return () => observer.disconnect();
  }, [horizontal]); // room() reads only the refs and the orientation
  const along = (e: PointerEvent) => (horizontal ? e.clientX : e.clientY);

  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0) return;
    e.preventDefault();
    e.currentTarget.setPointerCapture?.(e.pointerId);
    drag.current = { from: along(e), share };
    setDragging(true);
  };
  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    const r = room();
    if (!d || r <= 0) return;
    setShare(clampShare(d.share + ((along(e) - d.from) / r) * 100, limits, r));
  };
  const endDrag = (e: PointerEvent<HTMLDivElement>) => {
    if (!drag.current) return;
    drag.current = null;
    setDragging(false);
    if (e.currentTarget.hasPointerCapture?.(e.pointerId)) e.currentTarget.releasePointerCapture(e.pointerId);
  };
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    // Home and End go as far as the limits let them.
    const step: Record<string, number> = horizontal
      ? { ArrowLeft: -KEY_STEP, ArrowRight: KEY_STEP, Home: -Infinity, End: Infinity }
      : { ArrowUp: -KEY_STEP, ArrowDown: KEY_STEP, Home: -Infinity, End: Infinity };
    if (!(e.key in step)) return;
    e.preventDefault();
    setShare(clampShare(share + step[e.key], limits, room()));
  };

  const { min, max } = shareLimits(limits, measuredRoom);
  // Pixel limits hold while the window is resized too; percent ones hold in the share itself.
  const least = (limit: PaneLimit | undefined): CSSProperties =>
    typeof limit === "number" ? (horizontal ? { minWidth: limit } : { minHeight: limit }) : {};
  return (
    <div
      ref={group}
      className={cn("flex overflow-hidden", horizontal ? "flex-row" : "flex-col", className)}
      data-split={orientation}
    >
      <div id={firstId} className={firstClassName} style={{ flex: `${share} 1 0px`, overflow: "hidden", ...least(limits.minFirst) }}>
        {first}
      </div>
      <div
        ref={grip}
        role="separator"
        tabIndex={0}
        aria-orientation={horizontal ? "vertical" : "horizontal"}
        aria-controls={firstId}
        aria-valuenow={Math.round(share)}
        aria-valuemin={Math.round(min)}
        aria-valuemax={Math.round(max)}
        data-separator={dragging ? "active" : "inactive"}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
        onLostPointerCapture={endDrag}
        onKeyDown={onKeyDown}
        onDoubleClick={() => setShare(clampShare(defaultShare, limits, room()))}
        style={{ touchAction: "none", cursor: horizontal ? "col-resize" : "row-resize" }}
        className={cn(
          "group relative z-10 flex shrink-0 items-center justify-center bg-[var(--border)] transition-colors hover:bg-[var(--primary)] data-[separator=active]:bg-[var(--primary)]",
          // A thin bar is hard to catch: the pointer takes it a few pixels either side.
          "before:absolute before:content-['']",
          horizontal ? "w-1 before:inset-y-0 before:-inset-x-1" : "h-1 before:inset-x-0 before:-inset-y-1",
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
      </div>
      <div className={secondClassName} style={{ flex: `${100 - share} 1 0px`, overflow: "hidden", ...least(limits.minSecond) }}>
        {second}
      </div>
    </div>
  );
}
