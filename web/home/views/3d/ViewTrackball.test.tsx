// @vitest-environment jsdom
// The view draws on demand: a pointer move asks for one frame, in which the trackball turns the
// camera. That frame must be the last one; a second of the same picture would hold the last
// move's frame back from the screen. A camera moved between frames must still be drawn.
import { act } from "@testing-library/react";
import { createRoot, extend, type ReconcilerRoot, type RootState } from "@react-three/fiber";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import * as THREE from "three";
import type { TrackballControls } from "three-stdlib";

import { stubRenderer } from "@/testing/stubRenderer";

import { ViewTrackball } from "./ViewTrackball";

extend(THREE as never);

let drawn = 0;
const countFrame = () => {
  drawn += 1;
};

/** The trackball's pointer, as its own move handler leaves it. */
interface Pointer {
  _moveCurr: THREE.Vector2;
}

let root: ReconcilerRoot<HTMLCanvasElement>;
let state: RootState;

const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 200)));

beforeEach(async () => {
  const canvas = document.createElement("canvas");
  root = createRoot(canvas);
  await act(async () => {
    await root.configure({ gl: stubRenderer(canvas, countFrame) as never, size: { width: 100, height: 100, top: 0, left: 0 }, frameloop: "demand" });
    state = root.render(<ViewTrackball rotateSpeed={1.4} />).getState();
  });
  await settle();
  drawn = 0;
});

afterEach(async () => {
  await act(async () => root.unmount());
});

describe("ViewTrackball", () => {
  it("is the scene's default controls, turning without coasting", () => {
    const controls = state.get().controls as unknown as TrackballControls;
    expect(controls).not.toBeNull();
    expect(controls.staticMoving).toBe(true);
    expect(controls.rotateSpeed).toBe(1.4);
  });

  it("draws one frame for a pointer move, which turns the camera", async () => {
    const controls = state.get().controls as unknown as Pointer;
    const before = state.camera.position.clone();
    controls._moveCurr.set(0.2, 0.1);
    state.invalidate();
    await settle();
    expect(drawn).toBe(1);
    expect(state.camera.position.distanceTo(before)).toBeGreaterThan(0);
  });

  it("draws a camera moved between frames", async () => {
    const controls = state.get().controls as unknown as TrackballControls;
    state.camera.position.set(10, 0, 0);
    controls.update();
    await settle();
    expect(drawn).toBe(1);
  });
});
