"use client";
// A scrolled column of rows of one fixed height that renders only the rows in view, plus a few
// beyond each edge. Each rendered row sits in one of a ring of slots, the slot its index modulo
// the ring's size names: when a scroll moves the window, the slot of a row that left at one edge
// is handed to the row that enters at the other, so a scroll frame rewrites a few rows' text and
// places instead of building and removing elements.
import { useCallback, useImperativeHandle, useLayoutEffect, useRef, useState, type ReactNode, type Ref } from "react";
import { flushSync } from "react-dom";

export interface VirtualRowsHandle {
  /** Scrolls so that the row at `index` stands in the middle of the view. */
  scrollToIndex(index: number, options?: { behavior?: ScrollBehavior }): void;
}

export interface VirtualRowsProps<T> {
  items: readonly T[];
  /** The height of every row in CSS pixels. */
  rowHeight: number;
  /** Rows rendered beyond each edge of the view. */
  overscan?: number;
  renderRow: (index: number, item: T) => ReactNode;
  handle?: Ref<VirtualRowsHandle>;
  className?: string;
  role?: string;
  "aria-label"?: string;
}

const HOVER_EVENTS = ["pointerover", "pointerout", "mouseover", "mouseout"] as const;

// Rows rendered before the list has been laid out (and where nothing is, as under jsdom).
const UNMEASURED_ROWS = 40;

/** The first row to render for a scroll offset: the first row in view, less the overscan. */
export function firstRowAt(scrollTop: number, rowHeight: number, overscan: number): number {
  return Math.max(0, Math.floor(scrollTop / rowHeight) - overscan);
}

/** How many slots the ring holds for a view height: every row a view can show part of. */
export function slotCount(viewportHeight: number, rowHeight: number, overscan: number): number {
  const inView = viewportHeight > 0 ? Math.ceil(viewportHeight / rowHeight) + 1 : UNMEASURED_ROWS;
  return inView + 2 * overscan;
}

export function VirtualRows<T>({ items, rowHeight, overscan = 2, renderRow, handle, className, role, "aria-label": ariaLabel }: VirtualRowsProps<T>) {
  const scroller = useRef<HTMLDivElement>(null);
  const [viewportHeight, setViewportHeight] = useState(0);
  const [first, setFirst] = useState(0);
  const firstShown = useRef(first);
  firstShown.current = first;

  const slots = slotCount(viewportHeight, rowHeight, overscan);
  // A list that shrank under the scroll position starts where its last rows fill the ring.
  const start = Math.max(0, Math.min(first, items.length - slots));
  const end = Math.min(items.length, start + slots);

  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const measure = () => setViewportHeight(el.clientHeight);
    // The window moves in the frame the scroll is painted in: a render left to React's own
    // timing would show the rows a frame late, the view part empty.
    const onScroll = () => {
      const next = firstRowAt(el.scrollTop, rowHeight, overscan);
      if (next !== firstShown.current) {
        firstShown.current = next;
        flushSync(() => setFirst(next));
      }
    };
    // A move from row to row sends over and out events up to the page's root, where React walks
    // both rows' ancestry for enter and leave handlers: four walks for each row the pointer
    // crosses, at every frame of a scroll under a resting pointer. The rows listen for none of
    // them, so a move that stays inside the list stops at the window.
    const stopInside = (e: Event) => {
      const related = (e as MouseEvent).relatedTarget;
      if (related instanceof Node && e.target instanceof Node && el.contains(related) && el.contains(e.target)) e.stopPropagation();
    };
    for (const type of HOVER_EVENTS) window.addEventListener(type, stopInside, { capture: true });
    measure();
    onScroll();
    el.addEventListener("scroll", onScroll, { passive: true });
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(el);
    return () => {
      el.removeEventListener("scroll", onScroll);
      for (const type of HOVER_EVENTS) window.removeEventListener(type, stopInside, { capture: true });
      observer?.disconnect();
    };
  }, [rowHeight, overscan]);

  // A slot handed to another row takes its elements along: focus inside them belonged to the
  // row that left, and is let go rather than passed on to the row that came.
  const shown = useRef({ start, end, slots });
  useLayoutEffect(() => {
    const before = shown.current;
    shown.current = { start, end, slots };
    if (before.start === start && before.end === end && before.slots === slots) return;
    const el = scroller.current;
    const focused = document.activeElement;
    if (!el || !(focused instanceof HTMLElement) || !el.contains(focused)) return;
    const place = focused.closest<HTMLElement>("[data-index]")?.dataset.index;
    if (place === undefined) return;
    const index = Number(place);
    let previous = -1;
    if (before.slots === slots) {
      for (let i = before.start; i < before.end; i++) if (i % slots === index % slots) previous = i;
    }
    if (previous !== index) focused.blur();
  }, [start, end, slots]);

  const scrollToIndex = useCallback(
    (index: number, options?: { behavior?: ScrollBehavior }) => {
      const el = scroller.current;
      if (!el) return;
      const top = Math.max(0, index * rowHeight - (el.clientHeight - rowHeight) / 2);
      // Elements without scrollTo (jsdom's) take the offset as it is.
      if (typeof el.scrollTo === "function") el.scrollTo({ top, behavior: options?.behavior });
      else el.scrollTop = top;
    },
    [rowHeight],
  );
  useImperativeHandle(handle, () => ({ scrollToIndex }), [scrollToIndex]);

  // The slots stand in the document in their own order, whatever rows they show: moving an
  // element in the document would cost what building it does.
  const rows: ReactNode[] = [];
  for (let slot = 0; slot < slots; slot++) {
    const index = start + ((slot - (start % slots) + slots) % slots);
    if (index >= end) continue;
    rows.push(
      <div key={slot} data-index={index} className="absolute right-0 left-0" style={{ top: index * rowHeight, height: rowHeight }}>
        {renderRow(index, items[index])}
      </div>,
    );
  }
  return (
    <div ref={scroller} role={role} aria-label={ariaLabel} className={className} style={{ overflowY: "auto" }}>
      <div className="relative" style={{ height: items.length * rowHeight }}>
        {rows}
      </div>
    </div>
  );
}
