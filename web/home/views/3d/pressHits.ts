// The view's pointer events with the press's ray test put off until a click needs it. The
// library tests the ray against every pickable object on each press, only to remember what the
// press hit for the click that may follow (a click reaches only objects the press hit too). On a
// large board that test held the drag's first frame back by 7-28 ms. Here a press tests at once
// only the objects that answer a press or a miss of one (the axis gizmo's heads); the others are
// tested against the press's own ray and added to what the press hit while the button is held
// for a click, or when a click, double click or context menu arrives, whichever is first. A drag
// puts the test off to its release and tests nothing on its way.
import { events as createPointerEvents, getRootState, type RootState } from "@react-three/fiber";
import { Raycaster, type Camera, type Object3D } from "three";

type Store = Parameters<typeof createPointerEvents>[0];
type Handler = (event: Event) => void;

/** A button held this long without moving is held for a click: the press's test runs then. */
export const CLICK_HOLD_MS = 50;

interface R3fObject extends Object3D {
  __r3f?: { eventCount: number; handlers: Record<string, unknown> };
}

/** Travel past which a held button is a drag (the library's own click test allows 2 px). */
const DRAG_TRAVEL_PX = 2;

/** Objects the press itself must test: their handlers run on the press or on its miss. */
function answersPress(object: Object3D): boolean {
  const handlers = (object as R3fObject).__r3f?.handlers;
  return Boolean(handlers?.onPointerDown || handlers?.onPointerMissed);
}

/** The press's ray, kept as it was: the camera may turn before the click arrives. */
function pressRay(state: RootState): Raycaster {
  const ray = new Raycaster();
  ray.ray.copy(state.raycaster.ray);
  ray.near = state.raycaster.near;
  ray.far = state.raycaster.far;
  ray.layers.mask = state.raycaster.layers.mask;
  ray.params = state.raycaster.params;
  ray.camera = (state.raycaster.camera ?? state.camera).clone() as Camera;
  return ray;
}

export function createPressHitEvents(store: Store): ReturnType<typeof createPointerEvents> {
  const base = createPointerEvents(store);
  const handlers = base.handlers as unknown as Record<string, Handler>;
  // The press's ray and the objects it has yet to test, until their hits join the press's.
  let pending: { ray: Raycaster; objects: Object3D[]; at: [number, number] } | null = null;
  let hold: ReturnType<typeof setTimeout> | undefined;

  const onPointerDown: Handler = (event) => {
    const state = store.getState();
    const all = state.internal.interaction;
    const now = all.filter((o) => answersPress(o) || getRootState(o) !== state);
    const later = all.filter((o) => !now.includes(o));
    state.internal.interaction = now;
    try {
      handlers.onPointerDown(event);
    } finally {
      state.internal.interaction = all;
    }
    clearTimeout(hold);
    pending = null;
    if (later.length === 0) return;
    // The library has set the root's ray from this press.
    const { offsetX, offsetY } = event as PointerEvent;
    pending = { ray: pressRay(store.getState()), objects: later, at: [offsetX, offsetY] };
    hold = setTimeout(settlePress, CLICK_HOLD_MS);
  };

  // A pointer that has moved from its press is dragging: no click is coming before its release.
  const onPointerMove: Handler = (event) => {
    if (pending && hold !== undefined) {
      const { offsetX, offsetY } = event as PointerEvent;
      if (Math.hypot(offsetX - pending.at[0], offsetY - pending.at[1]) > DRAG_TRAVEL_PX) {
        clearTimeout(hold);
        hold = undefined;
      }
    }
    handlers.onPointerMove(event);
  };

  function settlePress() {
    clearTimeout(hold);
    hold = undefined;
    if (!pending) return;
    const { ray, objects } = pending;
    pending = null;
    const { internal, events } = store.getState();
    if (!events.enabled) return;
    const hits = new Set(internal.initialHits);
    // Objects gone since the press are no longer part of it, as the library drops them.
    const current = new Set(internal.interaction);
    for (const object of objects) {
      if (!current.has(object)) continue;
      for (const hit of ray.intersectObject(object, true)) {
        // As the library bubbles a hit: every ancestor with handlers was hit too.
        for (let o: Object3D | null = hit.object; o; o = o.parent) {
          if ((o as R3fObject).__r3f?.eventCount) hits.add(o);
        }
      }
    }
    internal.initialHits = [...hits];
  }

  const afterPress = (name: string): Handler => (event) => {
    settlePress();
    handlers[name](event);
  };

  return {
    ...base,
    handlers: {
      ...base.handlers,
      onPointerDown,
      onPointerMove,
      onClick: afterPress("onClick"),
      onContextMenu: afterPress("onContextMenu"),
      onDoubleClick: afterPress("onDoubleClick"),
    } as typeof base.handlers,
  };
}
