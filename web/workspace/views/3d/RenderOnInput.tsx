"use client";
// With frames drawn on demand, the trackball controls only move the camera in a frame, and
// nothing asks for one while a drag or the wheel goes on: ask for a frame on each of them. The
// controls then report the change, which draws the frame that shows it.
import { useThree } from "@react-three/fiber";
import { useEffect } from "react";

export function RenderOnInput() {
  const invalidate = useThree((s) => s.invalidate);
  // Where the controls listen: the events' element, else the canvas.
  const element = useThree((s) => (s.events.connected as HTMLElement | undefined) ?? s.gl.domElement);
  useEffect(() => {
    let dragging = false;
    const redraw = () => invalidate();
    const down = () => {
      dragging = true;
      redraw();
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
