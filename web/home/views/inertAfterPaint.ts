"use client";
// Making a subtree inert, or live again, restyles all of it; on a tab switch that cost about as
// much as the switch's own visibility change, in the frame that shows it. Hidden by `visibility`
// in that frame already, the subtree takes no pointer or focus anyway, so its `inert` can follow
// once the frame has painted. An element shown that way takes no presses in that one frame.
import { useLayoutEffect, useRef, type RefObject } from "react";

import { afterNextPaint } from "@/shell/afterNextPaint";

/** Sets the element's `inert` to `inert`: at once when it mounts, after the next paint on a change. */
export function useInertAfterPaint(ref: RefObject<HTMLElement | null>, inert: boolean): void {
  const mounted = useRef(false);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    if (!mounted.current) {
      mounted.current = true;
      el.toggleAttribute("inert", inert);
      return;
    }
    // A change back before then cancels this one; the last change is the one applied.
    return afterNextPaint(() => {
      el.toggleAttribute("inert", inert);
    });
  }, [ref, inert]);
}
