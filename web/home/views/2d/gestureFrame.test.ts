import { describe, expect, it } from "vitest";

import { boardToScreen, panView, zoomAboutPoint, type CanvasViewState } from "../geometry/viewTransform";
import { computeHeatmapStats } from "../geometry/heatmap";
import { createDrawCaches, type BoardScene, type CanvasFactory } from "./draw";
import { createGestureCache, drawGestureFrame, gesturePlacement } from "./gestureFrame";

const size = { width: 800, height: 600 };
const drawnSize = { width: 1200, height: 900 };
const drawn: CanvasViewState = { cx: 40, cy: -12, zoom: 3 };

describe("gesturePlacement", () => {
  it.each([
    ["the view it was drawn at", drawn],
    ["a pan", panView(drawn, 37, -21)],
    ["a wheel zoom in about a point", zoomAboutPoint(drawn, size, 610, 95, 1.1)],
    ["a wheel zoom out about a point", zoomAboutPoint(drawn, size, 12, 580, 1 / 1.1)],
    ["a pan after a zoom", panView(zoomAboutPoint(drawn, size, 300, 300, 1.21), -80, 15)],
  ])("puts every board point of the bitmap where the full draw would, after %s", (_, view) => {
    const p = gesturePlacement(drawn, drawnSize, view, size);
    for (const [x, y] of [[40, -12], [0, 0], [95.5, 31], [-20, -60]]) {
      const inBitmap = boardToScreen(drawn, drawnSize, x, y);
      const expected = boardToScreen(view, size, x, y);
      expect(p.x + inBitmap.x * p.scale).toBeCloseTo(expected.x, 6);
      expect(p.y + inBitmap.y * p.scale).toBeCloseTo(expected.y, 6);
    }
  });
});

/** A context that records what it draws, on a canvas of `width` x `height`. */
function recordingContext(width: number, height: number) {
  const drawn: unknown[][] = [];
  const canvas = { width, height } as { width: number; height: number; getContext?: () => unknown };
  const ctx = new Proxy(
    { canvas, drawImage: (...args: unknown[]) => void drawn.push(args), getImageData: (_x: number, _y: number, w: number, h: number) => ({ data: new Uint8ClampedArray(w * h * 4) }) },
    { get: (target, name) => (name in target ? target[name as keyof typeof target] : () => {}), set: () => true },
  );
  canvas.getContext = () => ctx;
  return { ctx: ctx as unknown as CanvasRenderingContext2D, canvas, drawn };
}

describe("drawGestureFrame", () => {
  const scene: BoardScene = {
    components: [],
    shapes: new Map(),
    outline: [],
    holes: [],
    selected: new Set(),
    sideFilter: "all",
    sourceFormat: undefined,
    fill: { mode: "side", stats: computeHeatmapStats([], "all"), power: { min: 0, max: 0 }, density: { min: 0, max: 0 } },
  } as unknown as BoardScene;

  function run(views: CanvasViewState[], shown: CanvasViewState | null) {
    const screen = recordingContext(size.width, size.height);
    const made: { width: number; height: number }[] = [];
    const factory: CanvasFactory = (width, height) => {
      made.push({ width, height });
      return recordingContext(width, height).canvas as unknown as OffscreenCanvas;
    };
    const cache = createGestureCache(createDrawCaches());
    views.forEach((view, i) => drawGestureFrame(screen.ctx, scene, view, size, cache, factory, i === 0 ? shown : null));
    return { made, cache, screen };
  }

  it("moves the canvas's last full frame on a gesture's first frame instead of drawing the larger bitmap", () => {
    const { made, cache, screen } = run([zoomAboutPoint(drawn, size, 400, 300, 1.1)], drawn);
    expect(made).toEqual([size]);
    expect(cache.snapshot).toBe(true);
    // The snapshot is copied from the screen's own canvas, then put back scaled about the point.
    const last = screen.drawn.at(-1)!;
    const p = gesturePlacement(drawn, size, zoomAboutPoint(drawn, size, 400, 300, 1.1), size);
    expect(last.slice(1)).toEqual([p.x, p.y, size.width * p.scale, size.height * p.scale]);
  });

  it.each([
    ["a zoom out, its edges left blank until the full draw", [zoomAboutPoint(drawn, size, 400, 300, 1 / 1.1)], [size]],
    ["a pan within the frame's own pixels", [drawn], [size]],
    ["a pan past the frame's edge, which draws the bitmap with its margin", [panView(drawn, 30, 0)], [size, { width: 1200, height: 900 }]],
    ["no frame to move (the canvas drawn by a gesture since)", [panView(drawn, 30, 0)], [{ width: 1200, height: 900 }], null],
  ] as const)("keeps or replaces the snapshot for %s", (_, views, expected, shown: CanvasViewState | null = drawn) => {
    expect(run([...views], shown).made).toEqual(expected);
  });
});
