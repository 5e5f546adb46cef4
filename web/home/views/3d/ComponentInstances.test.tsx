// @vitest-environment jsdom
// The parts in 3D are placed by the format of the board they come from: the open project's when
// they were handed in. A view kept hidden while another project arrives in the store must not
// place its old board again.
import { act } from "@testing-library/react";
import { createRoot, extend, type ReconcilerRoot } from "@react-three/fiber";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as THREE from "three";
import { InstancedMesh, Matrix4, type Object3D } from "three";

import { createDefaultPartThermal } from "@/project/create";
import { useWorkspaceStore } from "@/project/store";
import type { PartDefinition, PcbProject, ResolvedComponent } from "@/project/types";
import { stubRenderer } from "@/testing/stubRenderer";

import { ComponentInstances } from "./ComponentInstances";

const placements = vi.hoisted(() => ({ count: 0 }));
vi.mock("./bakedInstances", async (original) => {
  const real = await original<typeof import("./bakedInstances")>();
  return {
    ...real,
    bakeInstancePlacements: (...args: Parameters<typeof real.bakeInstancePlacements>) => {
      placements.count += 1;
      real.bakeInstancePlacements(...args);
    },
  };
});

const PART = { partNumber: "PN-1", lengthMm: 2, widthMm: 1, heightMm: 1, thermal: createDefaultPartThermal() } as unknown as PartDefinition;
const COMPONENTS: ResolvedComponent[] = (["TOP", "BOTTOM"] as const).map((side, k) => ({
  instance: { refDes: `R${k + 1}`, partId: "p1", x: 10 + 20 * k, y: 10, rotation: 0, side, active: true, visible: true },
  part: PART,
}));

// The view's Canvas registers three's classes with the renderer; a bare root needs them too.
extend(THREE as never);

let root: ReconcilerRoot<HTMLCanvasElement>;
let scene: Object3D;

function openProject(sourceFormat: string | undefined) {
  act(() => useWorkspaceStore.setState({ pcbProject: { metadata: { sourceFormat } } as unknown as PcbProject }));
}

/** Hands the view a new list of the same parts, as the page does for each board and edit. */
async function show() {
  await act(async () => {
    const store = root.render(
      <ComponentInstances components={[...COMPONENTS]} selectedComponent={null} selectedRefDes={[]} onComponentSelect={() => {}} boardThickness={1.6} />,
    );
    scene = store.getState().scene;
  });
}

/** The z of the bottom-side part's body, as its instance matrix places it. */
function bottomPartZ(): number {
  let mesh: InstancedMesh | undefined;
  scene.traverse((o) => {
    if (o instanceof InstancedMesh) mesh = o;
  });
  const m = new Matrix4();
  mesh!.getMatrixAt(1, m);
  return m.elements[14];
}

beforeEach(async () => {
  placements.count = 0;
  const canvas = document.createElement("canvas");
  root = createRoot(canvas);
  await act(async () => {
    await root.configure({ gl: stubRenderer(canvas) as never, size: { width: 100, height: 100, top: 0, left: 0 }, frameloop: "never" });
  });
});

afterEach(async () => {
  await act(async () => root.unmount());
  useWorkspaceStore.setState({ pcbProject: null });
});

describe("ComponentInstances and the board's source format", () => {
  it("places the parts by their board's format, and not again when only the store's project changes", async () => {
    openProject("idf");
    await show();
    expect(placements.count).toBe(1);
    // An IDF bottom-side body hangs below the board: its matrix stands at its lower face.
    expect(bottomPartZ()).toBe(-1);
    // An import's project, in the store before its parts are handed in.
    openProject("odb");
    expect(placements.count).toBe(1);
    expect(bottomPartZ()).toBe(-1);
    await show();
    expect(placements.count).toBe(2);
    expect(bottomPartZ()).toBe(0);
  });

  it.each([
    ["idf", -1],
    ["ODB", 0],
    [undefined, -1],
  ])("with format %s, the bottom-side body's matrix stands at z %d", async (format, z) => {
    openProject(format === "idf" ? "odb" : "idf");
    await show();
    openProject(format);
    await show();
    expect(placements.count).toBe(2);
    expect(bottomPartZ()).toBe(z);
  });
});
