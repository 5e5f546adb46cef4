// @vitest-environment jsdom
// The 2D and 3D views kept mounted in the right pane: a view shown once stays, hidden, while the
// other shows; hidden it takes no props, draws nothing and answers no keys; shown again it draws
// what changed, once, or nothing when its canvas still shows it.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useContext } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createDefaultPartThermal } from "@/project/create";
import type { PartDefinition, ResolvedComponent } from "@/project/types";

import type { Board2DViewProps } from "./2d/Board2DView";
import type { Board3DViewProps } from "./3d/Board3DView";
import { useWorkspaceStore } from "@/project/store";

import { BoardPane } from "./BoardPane";
import { BoardViews } from "./BoardViews";
import { fitViewToPoints, type CanvasViewState } from "./geometry/viewTransform";
import { useViewShown, ViewShownContext } from "./viewShown";

const draws = vi.hoisted(() => [] as { selected: string[]; view: CanvasViewState }[]);
vi.mock("./2d/draw", async (original) => ({
  ...(await original<typeof import("./2d/draw")>()),
  drawBoard: (_ctx: unknown, scene: { selected: ReadonlySet<string> }, view: CanvasViewState) => {
    draws.push({ selected: [...scene.selected], view });
  },
}));

// The 3D view itself needs WebGL; here it is a stand-in that notes what it was rendered with. Like
// the real view, whose renderer takes every context of the page into its scene, it reads the
// context itself, and a part inside it reads whether it is shown; `outerRenders3d` counts the
// renders of the view itself.
const renders3d = vi.hoisted(() => [] as { props: Board3DViewProps; shown: boolean }[]);
const outerRenders3d = vi.hoisted(() => ({ count: 0 }));
vi.mock("./3d/LazyBoard3DView", () => {
  function ShownNote({ props }: { props: Board3DViewProps }) {
    const shown = useViewShown();
    renders3d.push({ props, shown });
    return null;
  }
  return {
    Board3DView: function Stand3D(props: Board3DViewProps) {
      useContext(ViewShownContext);
      outerRenders3d.count += 1;
      return (
        <div data-testid="board-3d-view">
          <ShownNote props={props} />
        </div>
      );
    },
  };
});

const PART = { partNumber: "PN-1", packageType: "R0603", lengthMm: 2, widthMm: 1, thermal: createDefaultPartThermal() } as unknown as PartDefinition;
const COMPONENTS: ResolvedComponent[] = ["R1", "R2"].map((refDes, k) => ({
  instance: { refDes, partId: "p1", x: 10 + 20 * k, y: 10, rotation: 0, side: "TOP", active: true, visible: true },
  part: PART,
}));

/** Animation frames run only when `frames` is called. */
let queued = new Map<number, FrameRequestCallback>();
async function frames() {
  for (let round = 0; round < 4 && queued.size > 0; round++) {
    await act(async () => {
      const due = [...queued.values()];
      queued = new Map();
      for (const cb of due) cb(0);
    });
  }
}

beforeEach(() => {
  draws.length = 0;
  renders3d.length = 0;
  outerRenders3d.count = 0;
  queued = new Map();
  let next = 1;
  vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => {
    queued.set(next, cb);
    return next++;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => queued.delete(id));
  vi.stubGlobal(
    "ResizeObserver",
    class {
      observe() {}
      disconnect() {}
    },
  );
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(800);
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(600);
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue({} as RenderingContext);
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// The page hands the same lists again until they change.
const NONE: readonly string[] = [];
const R1 = ["R1"];
const R2 = ["R2"];
const NO_OUTLINE: Board2DViewProps["boardOutline"] = [];
const NO_HOLES: Board2DViewProps["drillHoles"] = [];
const selectNothing = () => {};

function viewProps(selectedRefDes = NONE, onComponentSelect: (c: ResolvedComponent | null) => void = selectNothing, boardOutline = NO_OUTLINE) {
  return { resolvedComponents: COMPONENTS, boardOutline, drillHoles: NO_HOLES, selectedComponent: null, selectedRefDes, onComponentSelect };
}

function views(viewMode: "2d" | "3d", selectedRefDes = NONE, onComponentSelect: (c: ResolvedComponent | null) => void = selectNothing, boardOutline = NO_OUTLINE) {
  const shared = viewProps(selectedRefDes, onComponentSelect, boardOutline);
  return <BoardViews viewMode={viewMode} view2d={{ ...shared }} view3d={{ ...shared }} />;
}

/** The places of the 2D and the 3D view, in that order. */
const slots = (container: HTMLElement) => [...container.firstElementChild!.children] as HTMLElement[];

describe("BoardViews", () => {
  it("mounts each view when first chosen and keeps it, hidden and inert, while the other shows", async () => {
    const { rerender, container } = render(views("2d"));
    const canvas = screen.getByLabelText("2D board view");
    expect(screen.queryByTestId("board-3d-view")).toBeNull();

    rerender(views("3d"));
    const view3d = screen.getByTestId("board-3d-view");
    expect(screen.getByLabelText("2D board view")).toBe(canvas);
    const [slot2d, slot3d] = slots(container);
    expect(slot2d.contains(canvas) && slot3d.contains(view3d)).toBe(true);
    expect([slot2d.style.visibility, slot2d.hasAttribute("inert")]).toEqual(["hidden", true]);
    expect([slot3d.style.visibility, slot3d.hasAttribute("inert")]).toEqual(["", false]);
    expect(renders3d.at(-1)?.shown).toBe(true);

    // A switch tells what reads the flag; the view itself does not render for it.
    const outer = outerRenders3d.count;
    rerender(views("2d"));
    expect(outerRenders3d.count).toBe(outer);
    expect(screen.getByLabelText("2D board view")).toBe(canvas);
    expect(screen.getByTestId("board-3d-view")).toBe(view3d);
    expect([slot2d.style.visibility, slot2d.hasAttribute("inert")]).toEqual(["", false]);
    expect([slot3d.style.visibility, slot3d.hasAttribute("inert")]).toEqual(["hidden", true]);
    expect(renders3d.at(-1)?.shown).toBe(false);
  });

  it("hidden, a view takes no new props and the 2D view draws nothing and answers no keys; shown again it draws the change once", async () => {
    const onComponentSelect = vi.fn();
    const { rerender } = render(views("2d", NONE, onComponentSelect));
    await frames();
    expect(draws.length).toBeGreaterThan(0);

    rerender(views("3d", NONE, onComponentSelect));
    await frames();
    const drawn = draws.length;
    const rendered3d = renders3d.length;

    // A selection made in 3D reaches the 3D view, not the hidden 2D view.
    rerender(views("3d", R2, onComponentSelect));
    await frames();
    expect(renders3d.at(-1)?.props.selectedRefDes).toEqual(["R2"]);
    for (const key of ["f", "v", "Escape"]) fireEvent.keyDown(window, { key });
    await frames();
    expect(draws.length).toBe(drawn);
    expect(onComponentSelect).not.toHaveBeenCalled();

    rerender(views("2d", R2, onComponentSelect));
    await frames();
    expect(draws.slice(drawn)).toEqual([{ selected: ["R2"], view: draws[drawn - 1].view }]);
    expect(renders3d.length).toBeGreaterThan(rendered3d);

    // Now the 3D view is the hidden one: rendered once to learn it, then not for a new selection.
    const hidden3d = renders3d.length;
    rerender(views("2d", R1, onComponentSelect));
    await frames();
    expect(renders3d.length).toBe(hidden3d);
    expect(renders3d.at(-1)).toMatchObject({ shown: false, props: { selectedRefDes: ["R2"] } });
    expect(draws.at(-1)?.selected).toEqual(["R1"]);

    // The keys are the shown view's again.
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onComponentSelect).toHaveBeenCalledWith(null);
  });

  it("lets a hidden view go when another board arrives, and builds it afresh for that board when chosen", async () => {
    const other: Board2DViewProps["boardOutline"] = [[0, 50, 50].map((x, k) => ({ id: k, x, y: k === 2 ? 30 : 0 }))] as unknown as Board2DViewProps["boardOutline"];
    const { rerender } = render(views("2d"));
    const canvas = screen.getByLabelText("2D board view");
    rerender(views("3d"));
    rerender(views("3d", NONE, selectNothing, other));
    expect(screen.queryByLabelText("2D board view")).toBeNull();
    expect(renders3d.at(-1)?.props.boardOutline).toBe(other);

    rerender(views("2d", NONE, selectNothing, other));
    expect(screen.getByLabelText("2D board view")).not.toBe(canvas);
    expect(screen.getByTestId("board-3d-view")).toBeInTheDocument();
    rerender(views("2d"));
    expect(screen.queryByTestId("board-3d-view")).toBeNull();
    await frames();
    expect(draws.length).toBeGreaterThan(0);
  });

  it("shown again unchanged, the 2D view draws nothing; after a zoom it starts fitted again, drawn once", async () => {
    const { rerender } = render(views("2d"));
    await frames();
    const fitted = draws.at(-1)!.view;

    const drawn = draws.length;
    rerender(views("3d"));
    await frames();
    rerender(views("2d"));
    await frames();
    expect(draws.length).toBe(drawn);

    fireEvent.click(screen.getByTitle("Zoom in"));
    await frames();
    expect(draws.at(-1)!.view.zoom).toBeCloseTo(fitted.zoom * 1.2);
    rerender(views("3d"));
    await frames();
    const zoomed = draws.length;
    rerender(views("2d"));
    await frames();
    expect(draws.slice(zoomed).map((d) => d.view)).toEqual([fitted]);
  });

  it("shown again after a part was moved meanwhile, the 2D view starts fitted to the board as it is now", async () => {
    const moved = COMPONENTS.map((c, k) => (k === 1 ? { ...c, instance: { ...c.instance, x: 400, y: 300 } } : c));
    const at = (components: ResolvedComponent[], mode: "2d" | "3d") => {
      const shared = { ...viewProps(), resolvedComponents: components };
      return <BoardViews viewMode={mode} view2d={{ ...shared }} view3d={{ ...shared }} />;
    };
    const { rerender } = render(at(COMPONENTS, "2d"));
    await frames();
    const fitted = draws.at(-1)!.view;
    rerender(at(COMPONENTS, "3d"));
    rerender(at(moved, "3d"));
    await frames();
    const drawn = draws.length;
    rerender(at(moved, "2d"));
    await frames();
    expect(draws.slice(drawn).map((d) => d.view)).toEqual([fitViewToPoints(moved.map((c) => c.instance), { width: 800, height: 600 })]);
    expect(draws.at(-1)!.view).not.toEqual(fitted);
  });
});

describe("BoardPane", () => {
  it("shows a chosen tab's view at once and stores the choice once that frame has painted; a change of the store's own rules", async () => {
    act(() => useWorkspaceStore.getState().setViewMode("2d"));
    render(<BoardPane sideFilter="all" onSideFilterChange={selectNothing} view2d={viewProps()} view3d={viewProps()} />);
    const tab = (name: string) => screen.getByRole("tab", { name });

    // The press switches; the click that ends it changes nothing more.
    fireEvent.pointerDown(tab("3D"), { button: 0 });
    expect(tab("3D")).toHaveAttribute("aria-selected", "true");
    fireEvent.click(tab("3D"));
    expect(screen.getByTestId("board-3d-view")).toBeInTheDocument();
    expect(screen.queryByRole("tab", { name: "Top" })).toBeNull();
    expect(useWorkspaceStore.getState().viewMode).toBe("2d");
    await frames();
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(useWorkspaceStore.getState().viewMode).toBe("3d");

    // An import or an opened project sets the mode itself.
    act(() => useWorkspaceStore.getState().setViewMode("2d"));
    expect(tab("2D")).toHaveAttribute("aria-selected", "true");
    expect(tab("Top")).toBeInTheDocument();
    // A click alone (Enter, Space) switches too.
    fireEvent.click(tab("3D"));
    expect(tab("3D")).toHaveAttribute("aria-selected", "true");
  });
});
