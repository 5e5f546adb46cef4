"use client";
// With frames drawn on demand, the trackball controls only move the camera in a frame, and
// nothing asks for one while a drag or the wheel goes on: ask for a frame on each of them. The
// controls then report the change, which draws the frame that shows it.
import { useFrame, useThree } from "@react-three/fiber";
import { useEffect, useRef } from "react";

import { useViewShown } from "../viewShown";

export function RenderOnInput() {
  const invalidate = useThree((s) => s.invalidate);
  // Where the controls listen: the events' element, else the canvas.
  const element = useThree((s) => (s.events.connected as HTMLElement | undefined) ?? s.gl.domElement);
  useEffect(() => {
    let dragging = false;
    const redraw = () => invalidate();
    // A press alone moves nothing: a frame drawn for it would only hold back the drag's first one.
    const down = () => {
      dragging = true;
    };
    const move = () => {
      if (dragging) redraw();
    };
    const up = () => {
      if (!dragging) return;
      dragging = false;
      redraw();
    };
    const document = element.ownerDocument;
    element.addEventListener("pointerdown", down);
    element.addEventListener("wheel", redraw, { passive: true });
    document.addEventListener("pointermove", move);
    document.addEventListener("pointerup", up);
    return () => {
      element.removeEventListener("pointerdown", down);
      element.removeEventListener("wheel", redraw);
      document.removeEventListener("pointermove", move);
      document.removeEventListener("pointerup", up);
    };
  }, [element, invalidate]);
  return null;
}

/** Frames drawn again after one drawn at a new drawing-buffer size. */
export const FRAMES_AFTER_RESIZE = 3;

/**
 * In the desktop window (WebKitGTK) the frame drawn at a new drawing-buffer size never reaches
 * the screen: the view's first frame, and the first after a resize of the window or the split,
 * left an empty canvas until the next input. So a frame drawn at a size it has not drawn at is
 * followed by a few more. A theme change or the page shown again repaints the page around the
 * canvas and may drop its frame too: each draws again. While the view is hidden they only
 * note it, and the view draws again when shown.
 */
export function RedrawAfterResize() {
  const shown = useViewShown();
  const invalidate = useThree((s) => s.invalidate);
  const canvas = useThree((s) => s.gl.domElement);
  const drawnAt = useRef({ width: 0, height: 0 });
  const pending = useRef(0);
  const visible = useRef(shown);
  const owed = useRef(false);

  useEffect(() => {
    visible.current = shown;
    if (shown && owed.current) {
      owed.current = false;
      pending.current = FRAMES_AFTER_RESIZE;
      invalidate();
    }
  }, [shown, invalidate]);

  useEffect(() => {
    const redraw = () => {
      if (!visible.current) {
        owed.current = true;
        return;
      }
      pending.current = FRAMES_AFTER_RESIZE;
      invalidate();
    };
    const onVisibility = () => {
      if (document.visibilityState === "visible") redraw();
    };
    const themeWatch = new MutationObserver(redraw);
    themeWatch.observe(document.documentElement, { attributes: true, attributeFilter: ["class", "style", "data-theme"] });
    document.addEventListener("visibilitychange", onVisibility);
    window.addEventListener("focus", redraw);
    return () => {
      themeWatch.disconnect();
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("focus", redraw);
    };
  }, [invalidate]);

  useFrame(() => {
    const seen = drawnAt.current;
    if (canvas.width !== seen.width || canvas.height !== seen.height) {
      drawnAt.current = { width: canvas.width, height: canvas.height };
      pending.current = FRAMES_AFTER_RESIZE;
    }
    if (pending.current > 0) {
      pending.current -= 1;
      // Asked for from within a frame: the frame after this one.
      invalidate();
    }
  });
  return null;
}
