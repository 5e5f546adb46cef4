// @vitest-environment jsdom
// A press whose ray test waits for the click must answer every press, click, context menu and
// miss as the library's own events do: the same scenes and pointer steps run through both.
import { act } from "@testing-library/react";
import { createRoot, events as libraryEvents, extend, type ReconcilerRoot, type RootState } from "@react-three/fiber";
import { afterEach, describe, expect, it, vi } from "vitest";
import * as THREE from "three";
import { Mesh } from "three";

import { stubRenderer } from "@/testing/stubRenderer";

import { CLICK_HOLD_MS, createPressHitEvents } from "./pressHits";

extend(THREE as never);

// The default camera (at z 5, 75 degrees) over a 100 x 100 canvas: the left box lies under x 37,
// the right one under x 63, the one that answers presses under x 89, nothing under x 50.
const LEFT = 37;
const RIGHT = 63;
const PRESSABLE = 89;
const GAP = 50;

type Step = ["down" | "move" | "click" | "contextmenu" | "hold" | "turn", number?];

interface Calls {
  log: string[];
}

function Scene({ calls }: { calls: Calls }) {
  const note = (what: string) => (e: { stopPropagation: () => void }) => {
    e.stopPropagation();
    calls.log.push(what);
  };
  return (
    <>
      <mesh position={[-1, 0, 0]} onClick={note("click left")} onContextMenu={note("menu left")}>
        <boxGeometry />
      </mesh>
      <mesh position={[1, 0, 0]} onClick={note("click right")}>
        <boxGeometry />
      </mesh>
      {/* Answers the press itself, like the axis gizmo's heads. */}
      <mesh position={[3, 0, 0]} onPointerDown={note("down pressable")} onClick={note("click pressable")}>
        <boxGeometry />
      </mesh>
    </>
  );
}

const roots: ReconcilerRoot<HTMLCanvasElement>[] = [];

async function mount(events: typeof libraryEvents, calls: Calls): Promise<RootState> {
  const canvas = document.createElement("canvas");
  const root = createRoot(canvas);
  roots.push(root);
  let state: RootState | undefined;
  await act(async () => {
    await root.configure({
      gl: stubRenderer(canvas) as never,
      size: { width: 100, height: 100, top: 0, left: 0 },
      frameloop: "never",
      events,
      onPointerMissed: () => calls.log.push("missed"),
    });
    state = root.render(<Scene calls={calls} />).getState();
  });
  // Placed as the first frame would place them: no frame is drawn here.
  state!.scene.updateMatrixWorld();
  state!.camera.updateMatrixWorld();
  return state!;
}

afterEach(async () => {
  vi.useRealTimers();
  for (const root of roots.splice(0)) await act(async () => root.unmount());
});

function pointer(type: string, x: number, y = 50) {
  return { type, offsetX: x, offsetY: y, pointerId: 1, button: 0, buttons: 1 } as unknown as PointerEvent;
}

function play(state: RootState, steps: Step[]) {
  const handlers = state.events.handlers!;
  for (const [step, x = GAP] of steps) {
    if (step === "down") handlers.onPointerDown(pointer("pointerdown", x));
    if (step === "move") handlers.onPointerMove(pointer("pointermove", x));
    if (step === "click") handlers.onClick(pointer("click", x));
    if (step === "contextmenu") handlers.onContextMenu(pointer("contextmenu", x));
    if (step === "hold") vi.advanceTimersByTime(CLICK_HOLD_MS);
    // A drag's turn of the camera: a press's ray is the one from where the camera was.
    if (step === "turn") {
      state.camera.position.x -= 2;
      state.camera.updateMatrixWorld();
    }
  }
}

describe("the press's ray test, put off to the click", () => {
  it.each<[string, Step[]]>([
    ["a click on a part", [["down", LEFT], ["click", LEFT]]],
    ["a click held for a while", [["down", LEFT], ["hold"], ["click", LEFT]]],
    ["a click on nothing", [["down"], ["click"]]],
    ["a press on one part released over the other", [["down", LEFT], ["move", RIGHT], ["click", RIGHT]]],
    ["a press on nothing released over a part", [["down"], ["move", RIGHT], ["click", RIGHT]]],
    ["a drag that turned the camera onto another part", [["down", RIGHT], ["move", RIGHT + 1], ["turn"], ["click", RIGHT + 1]]],
    ["a drag that turned the camera, held before the turn", [["down", RIGHT], ["hold"], ["turn"], ["click", RIGHT]]],
    ["a context menu at the press", [["down", LEFT], ["contextmenu", LEFT]]],
    ["a context menu on nothing", [["down"], ["contextmenu"]]],
    ["a click on the part that answers presses", [["down", PRESSABLE], ["click", PRESSABLE]]],
    ["a press on the part that answers presses released over another", [["down", PRESSABLE], ["move", LEFT], ["click", LEFT]]],
    ["two clicks on two parts", [["down", LEFT], ["click", LEFT], ["down", RIGHT], ["click", RIGHT]]],
  ])("%s answers as the library's events do", async (_, steps) => {
    vi.useFakeTimers();
    const expected: Calls = { log: [] };
    play(await mount(libraryEvents, expected), steps);
    const ours: Calls = { log: [] };
    play(await mount(createPressHitEvents, ours), steps);
    expect(ours.log).toEqual(expected.log);
  });

  it("a press answers the objects that answer presses at once", async () => {
    const calls: Calls = { log: [] };
    play(await mount(createPressHitEvents, calls), [["down", PRESSABLE]]);
    expect(calls.log).toEqual(["down pressable"]);
  });

  it("a drag tests no part on its way, and a held press tests them before the click", async () => {
    vi.useFakeTimers();
    const state = await mount(createPressHitEvents, { log: [] });
    const parts: Mesh[] = [];
    state.scene.traverse((o) => {
      if (o instanceof Mesh && Math.abs(o.position.x) === 1) parts.push(o);
    });
    const tests = parts.map((p) => vi.spyOn(p, "raycast"));
    const tested = () => tests.reduce((n, spy) => n + spy.mock.calls.length, 0);
    play(state, [["down", LEFT], ["move", LEFT + 10], ["hold"], ["move", LEFT + 20]]);
    expect(tested()).toBe(0);
    play(state, [["down", LEFT], ["move", LEFT + 1], ["hold"]]);
    expect(tested()).toBe(parts.length);
  });
});
