"use client";
// The view's trackball controls (the scene's default controls), without coasting: the camera
// moves only by the pointer's own moves, in the frame after each. drei's component of the same
// controls asks for another frame whenever the camera changed, and the camera changes while a
// frame is drawn, so every frame that moved it was followed by one more of the same picture:
// after the pointer stopped, that frame (about 30 ms of the renderer) held the last move's frame
// back from the screen. Here a change made while a frame is drawn asks for none; one made between
// frames (a camera key's update) still does.
import { useFrame, useThree } from "@react-three/fiber";
import { useEffect, useMemo } from "react";
import { TrackballControls } from "three-stdlib";

export function ViewTrackball({ rotateSpeed }: { rotateSpeed: number }) {
  const camera = useThree((s) => s.camera);
  const element = useThree((s) => (s.events.connected as HTMLElement | false | undefined) || s.gl.domElement);
  const size = useThree((s) => s.size);
  const invalidate = useThree((s) => s.invalidate);
  const set = useThree((s) => s.set);
  const get = useThree((s) => s.get);
  const controls = useMemo(() => new TrackballControls(camera), [camera]);
  const updating = useMemo(() => ({ now: false }), []);

  useEffect(() => {
    controls.staticMoving = true;
    controls.rotateSpeed = rotateSpeed;
  }, [controls, rotateSpeed]);

  useFrame(() => {
    if (!controls.enabled) return;
    updating.now = true;
    try {
      controls.update();
    } finally {
      updating.now = false;
    }
  }, -1);

  useEffect(() => {
    controls.connect(element);
    return () => controls.dispose();
  }, [controls, element]);

  useEffect(() => {
    const onChange = () => {
      if (!updating.now) invalidate();
    };
    controls.addEventListener("change", onChange);
    return () => controls.removeEventListener("change", onChange);
  }, [controls, updating, invalidate]);

  useEffect(() => controls.handleResize(), [controls, size]);

  useEffect(() => {
    const before = get().controls;
    set({ controls });
    return () => set({ controls: before });
  }, [controls, get, set]);

  return null;
}
