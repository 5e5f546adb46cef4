import { describe, expect, it } from "vitest";

import { footprintLoopsByPart } from "../geometry/footprints";
import { computeHeatmapStats, effectiveBounds, NO_OVERRIDE } from "../geometry/heatmap";
import { makeComponent } from "../geometry/testComponents";
import { footprintPointOnBoard } from "@/project/placement";
import type { BoardSide } from "@/project/types";

import { boardToScreen } from "../geometry/viewTransform";
import { createDrawCaches, drawBoard, getFootprintSprite, SPRITE_ZOOM_LIMIT, type BoardScene, type CanvasFactory } from "./draw";

/** A 2D context that draws nothing and reads back clear pixels, counting its read-backs. */
function blankContext(reads = { count: 0 }): CanvasRenderingContext2D {
  return new Proxy(
    {
      getImageData: (_x: number, _y: number, w: number, h: number) => {
        reads.count++;
        return { data: new Uint8ClampedArray(w * h * 4) };
      },
    },
    { get: (target, name) => (name in target ? target[name as keyof typeof target] : () => {}), set: () => true },
  ) as unknown as CanvasRenderingContext2D;
}

/** Blank canvases, each remembered with the size it was made at. */
function blankCanvases() {
  const made: { canvas: { width: number; height: number }; width: number; height: number }[] = [];
  const reads = { count: 0 };
  const factory: CanvasFactory = (width, height) => {
    const context = blankContext(reads);
    const canvas = { width, height, getContext: () => context };
    made.push({ canvas, width, height });
    return canvas as unknown as OffscreenCanvas;
  };
  return { made, reads, factory };
}
const blankCanvas = blankCanvases().factory;

/** A blank context that also counts the calls of each of its methods. */
function countingContext(calls: Map<string, number>): CanvasRenderingContext2D {
  const blank = blankContext();
  return new Proxy(blank, {
    get: (target, name) => {
      const member = target[name as keyof CanvasRenderingContext2D];
      if (typeof member !== "function" || typeof name !== "string") return member;
      return (...args: unknown[]) => {
        calls.set(name, (calls.get(name) ?? 0) + 1);
        return (member as (...a: unknown[]) => unknown)(...args);
      };
    },
    set: () => true,
  });
}

function sceneOf(components: ReturnType<typeof makeComponent>[]): BoardScene {
  const stats = computeHeatmapStats(components, "all");
  return {
    components,
    shapes: footprintLoopsByPart(components),
    outline: [],
    holes: [],
    selected: new Set(),
    sideFilter: "all",
    sourceFormat: undefined,
    fill: {
      mode: "side",
      stats,
      power: effectiveBounds(NO_OVERRIDE, stats.powerMin, stats.powerMax),
      density: effectiveBounds(NO_OVERRIDE, stats.densityMin, stats.densityMax),
    },
  };
}

describe("footprint sprites", () => {
  it("keeps a part's sprite while its loops stay and makes a new one for new loops", () => {
    const cache = new Map();
    const square = [[{ x: -1, y: -1 }, { x: 1, y: -1 }, { x: 1, y: 1 }, { x: -1, y: 1 }]];
    const first = getFootprintSprite(cache, "P", "red", "transparent", square, blankCanvas);
    expect(getFootprintSprite(cache, "P", "red", "transparent", square, blankCanvas)).toBe(first);

    const wider = [[{ x: -3, y: -1 }, { x: 3, y: -1 }, { x: 3, y: 1 }, { x: -3, y: 1 }]];
    const next = getFootprintSprite(cache, "P", "red", "transparent", wider, blankCanvas);
    expect(next).not.toBe(first);
    expect(next!.raster!.width).toBeGreaterThan(first!.raster!.width);
  });

  it("makes a board's sprites on one sheet canvas and gives its pixels up after the draw", () => {
    // Parts 110 × 45 mm (sprites 1110 × 460 px): one to a row and two rows to a sheet, so three
    // parts take two sheets.
    const scene = sceneOf([0, 1, 2].map((i) => makeComponent(`U${i}`, { x: i * 10 }, { lengthMm: 110, widthMm: 45 })));
    const caches = createDrawCaches();
    const { made, reads, factory } = blankCanvases();
    drawBoard(blankContext(), scene, { cx: 20, cy: 0, zoom: 2 }, { width: 200, height: 100 }, caches, factory);
    expect(caches.sprites.size).toBe(3);
    expect(reads.count).toBe(2);
    expect(made).toHaveLength(1);
    expect(made[0].width).toBe(2048);
    expect(made[0].canvas.width * made[0].canvas.height).toBe(0);
  });
});

describe("the zoomed-out pixel buffer", () => {
  it("is not made for a scene without parts, and goes when the parts do", () => {
    const view = { cx: 0, cy: 0, zoom: 2 };
    const size = { width: 200, height: 100 };
    const caches = createDrawCaches();
    const calls = new Map<string, number>();
    const ctx = countingContext(calls);

    drawBoard(ctx, sceneOf([]), view, size, caches, blankCanvas);
    expect(caches.layer).toBeNull();
    expect([calls.get("createImageData"), calls.get("putImageData"), calls.get("clearRect")]).toEqual([undefined, undefined, 1]);

    drawBoard(ctx, sceneOf([makeComponent("U1", { x: 0 })]), view, size, caches, blankCanvas);
    expect(caches.layer).not.toBeNull();
    expect(calls.get("putImageData")).toBe(1);

    drawBoard(ctx, sceneOf([]), view, size, caches, blankCanvas);
    expect([caches.layer, caches.frame, caches.spareFrame]).toEqual([null, null, null]);
    expect(calls.get("putImageData")).toBe(1);
  });
});

/**
 * A blank context that follows its transform and records where each path point drawn under a
 * transform lands (the grid, drawn without one, is left out).
 */
function tracingContext(points: { x: number; y: number }[]): CanvasRenderingContext2D {
  let [a, b, c, d, e, f] = [1, 0, 0, 1, 0, 0];
  const at = (x: number, y: number) => {
    if (a === 1 && b === 0 && c === 0 && d === 1 && e === 0 && f === 0) return;
    points.push({ x: a * x + c * y + e, y: b * x + d * y + f });
  };
  const methods = {
    setTransform: (...m: number[]) => ([a, b, c, d, e, f] = m),
    scale: (sx: number, sy: number) => ([a, b, c, d] = [a * sx, b * sx, c * sy, d * sy]),
    moveTo: at,
    lineTo: at,
  };
  const blank = blankContext();
  return new Proxy(blank, {
    get: (target, name) => (name in methods ? methods[name as keyof typeof methods] : target[name as keyof CanvasRenderingContext2D]),
    set: () => true,
  });
}

describe("footprints on the canvas", () => {
  const cases = (["idf", "odb"] as const).flatMap((sourceFormat) =>
    (["TOP", "BOTTOM"] as BoardSide[]).flatMap((side) => [0, 30, 90, 217].map((rotation) => ({ sourceFormat, side, rotation }))),
  );
  it.each(cases)("lands each point where the placement rule puts it: $sourceFormat, $side, $rotation°", ({ sourceFormat, side, rotation }) => {
    // A footprint that is not symmetric in either axis, so a wrong mirror or turn shows.
    const geometry = [[{ x: 0, y: 0 }, { x: 2, y: 0 }, { x: 0, y: 1 }]];
    const component = makeComponent("U1", { x: 3, y: -2, rotation, side }, { geometry });
    const scene = { ...sceneOf([component]), sourceFormat };
    const view = { cx: 1, cy: 0.5, zoom: SPRITE_ZOOM_LIMIT + 8 };
    const size = { width: 400, height: 300 };
    const drawn: { x: number; y: number }[] = [];
    drawBoard(tracingContext(drawn), scene, view, size, createDrawCaches(), blankCanvas);

    const loop = scene.shapes.get("U1")!.loops[0];
    expect(drawn).toHaveLength(loop.length);
    loop.forEach((point, k) => {
      const onBoard = footprintPointOnBoard(component.instance, point.x, point.y, sourceFormat);
      const expected = boardToScreen(view, size, onBoard.x, onBoard.y);
      expect(drawn[k].x).toBeCloseTo(expected.x, 9);
      expect(drawn[k].y).toBeCloseTo(expected.y, 9);
    });
  });
});
