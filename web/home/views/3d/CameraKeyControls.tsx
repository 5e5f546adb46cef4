"use client";
// Keyboard camera presets of the 3D view: axis views, the focused component, a top view that
// fits the scene (also the first view of each board), and Escape to clear the selection.
import { useThree } from "@react-three/fiber";
import { useEffect, useRef } from "react";
import { Box3, OrthographicCamera, Vector3, type Object3D } from "three";

import { contourAngle, isFullCircleAngle } from "@/project/contour";
import { componentHeightMm, resolveComponent3dPlacement } from "@/project/placement";
import type { ResolvedComponent } from "@/project/types";

import { isViewShortcutIgnored } from "../keys";
import { useViewShown } from "../viewShown";

interface Props {
  selectedComponent: ResolvedComponent | null;
  boardCenter: { x: number; y: number };
  boardThickness: number;
  viewDistance: number;
  fitRoot: React.RefObject<Object3D | null>;
  /** A new value (a new board) fits the scene, as the view's first frame does. */
  fitKey: string;
  onComponentSelect: (component: ResolvedComponent | null) => void;
}

interface ControlsLike {
  target: Vector3;
  update: () => void;
}

/** The footprint's point box (full circles widened, arcs not), each side at least 2 mm. */
export function footprintViewSize(c: ResolvedComponent): { w: number; h: number } {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  const add = (x: number, y: number) => {
    minX = Math.min(minX, x);
    maxX = Math.max(maxX, x);
    minY = Math.min(minY, y);
    maxY = Math.max(maxY, y);
  };
  for (const loop of c.part.geometry ?? []) {
    loop.forEach((p, i) => {
      add(p.x, p.y);
      if (i > 0 && isFullCircleAngle(contourAngle(p))) {
        const q = loop[i - 1];
        const r = Math.hypot(p.x - q.x, p.y - q.y);
        add(q.x - r, q.y - r);
        add(q.x + r, q.y + r);
      }
    });
  }
  if (![minX, minY, maxX, maxY].every(Number.isFinite)) return { w: 2, h: 2 };
  return { w: Math.max(maxX - minX, 2), h: Math.max(maxY - minY, 2) };
}

export function CameraKeyControls(props: Props) {
  const camera = useThree((s) => s.camera);
  const controls = useThree((s) => s.controls) as unknown as ControlsLike | null;
  const size = useThree((s) => s.size);
  const invalidate = useThree((s) => s.invalidate);
  // The keys are the shown view's; a view shown again starts fitted.
  const shown = useViewShown();
  const latest = useRef({ props, camera, controls, size, invalidate, shown });
  latest.current = { props, camera, controls, size, invalidate, shown };
  const fitScene = useRef<((unlessThere?: boolean) => void) | null>(null);

  useEffect(() => {
    const placeCamera = (position: Vector3, target: Vector3, up: Vector3) => {
      const { camera, controls, invalidate } = latest.current;
      camera.position.copy(position);
      camera.up.copy(up);
      camera.lookAt(target);
      if (controls) {
        controls.target.copy(target);
        controls.update();
      }
      // Frames are drawn on demand; a pick before the next frame already sees the new view.
      camera.updateMatrixWorld();
      invalidate();
    };

    const viewSelectedComponent = (opposite: boolean) => {
      const { camera, props, size } = latest.current;
      const c = props.selectedComponent;
      if (!(camera instanceof OrthographicCamera) || !c) return;
      const { w, h } = footprintViewSize(c);
      const theta = (c.instance.rotation * Math.PI) / 180;
      const wr = w * Math.abs(Math.cos(theta)) + h * Math.abs(Math.sin(theta));
      const hr = w * Math.abs(Math.sin(theta)) + h * Math.abs(Math.cos(theta));
      camera.zoom = Math.max(0.01, Math.min(size.width / Math.max(1.25 * wr, 1), size.height / Math.max(1.25 * hr, 1)));
      camera.updateProjectionMatrix();
      const p = resolveComponent3dPlacement(c.instance.side, componentHeightMm(c.instance, c.part), props.boardThickness);
      const target = new Vector3(c.instance.x - props.boardCenter.x, c.instance.y - props.boardCenter.y, p.centerZMm - props.boardThickness / 2);
      const s = (p.isTop ? 1 : -1) * (opposite ? -1 : 1);
      const distance = Math.max(20, 1.2 * Math.max(wr, hr), 10 * p.heightMm);
      placeCamera(target.clone().add(new Vector3(0, 0, s * distance)), target, new Vector3(0, 1, 0));
    };

    /** `unlessThere`: leaves the camera, and the frame it shows, as they are when already fitted. */
    const fitCameraToScene = (unlessThere = false) => {
      const { camera, controls, props, size } = latest.current;
      const root = props.fitRoot.current;
      if (!(camera instanceof OrthographicCamera) || !root) return;
      const box = new Box3().setFromObject(root);
      if (box.isEmpty()) return;
      const extent = box.getSize(new Vector3());
      const center = box.getCenter(new Vector3());
      const zoom = Math.max(0.01, Math.min(size.width / Math.max(1.12 * extent.x, 1), size.height / Math.max(1.12 * extent.y, 1)));
      const lift = Math.max(props.viewDistance, extent.z + 40, 40);
      const position = center.clone().add(new Vector3(0, 0, lift));
      const up = new Vector3(0, 1, 0);
      const near = (a: Vector3, b: Vector3) => a.distanceTo(b) <= 1e-6 * Math.max(1, lift);
      const there =
        Math.abs(camera.zoom - zoom) <= 1e-9 * zoom && near(camera.position, position) && near(camera.up, up) && (!controls || near(controls.target, center));
      if (unlessThere && there) return;
      camera.zoom = zoom;
      camera.updateProjectionMatrix();
      placeCamera(position, center, up);
    };

    const onKey = (e: KeyboardEvent) => {
      if (!latest.current.shown || isViewShortcutIgnored(e) || !latest.current.controls) return;
      const d = Math.max(latest.current.props.viewDistance, 20);
      const sign = e.shiftKey ? -1 : 1;
      const origin = new Vector3();
      const zUp = new Vector3(0, 0, 1);
      switch (e.key.toLowerCase()) {
        case "x":
          return placeCamera(new Vector3(sign * d, 0, 0), origin, zUp);
        case "y":
          return placeCamera(new Vector3(0, sign * d, 0), origin, zUp);
        case "z":
          return placeCamera(new Vector3(0, 0, sign * d), origin, new Vector3(0, 1, 0));
        case "v":
          return viewSelectedComponent(e.shiftKey);
        case "f":
          return fitCameraToScene();
        case "escape":
          return latest.current.props.onComponentSelect(null);
      }
    };
    fitScene.current = fitCameraToScene;
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  // Fitted once the controls are there (their target moves with the camera), and again for a new board.
  const { fitKey } = props;
  useEffect(() => {
    if (controls) fitScene.current?.();
  }, [fitKey, controls]);

  // Shown again, the view starts as a new one would, fitted; the frame it kept is drawn again
  // only when the camera had moved away from that.
  const wasShown = useRef(shown);
  useEffect(() => {
    if (wasShown.current === shown) return;
    wasShown.current = shown;
    if (shown && controls) fitScene.current?.(true);
  }, [shown, controls]);

  return null;
}
