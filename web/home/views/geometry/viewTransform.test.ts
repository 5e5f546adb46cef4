import { describe, expect, it } from "vitest";

import { boardToScreen, clampZoom, fitViewToPoints, panView, screenToBoard, wheelZoomFactor, zoomAboutPoint } from "./viewTransform";

const size = { width: 600, height: 400 };

describe("screen mapping", () => {
  it("maps the centre point to the canvas centre, y up on the board", () => {
    const view = { cx: 10, cy: 20, zoom: 2 };
    expect(boardToScreen(view, size, 10, 20)).toEqual({ x: 300, y: 200 });
    expect(boardToScreen(view, size, 11, 21)).toEqual({ x: 302, y: 198 });
    expect(screenToBoard(view, size, 302, 198)).toEqual({ x: 11, y: 21 });
  });

  it.each([
    [0.001, 0.02],
    [0.02, 0.02],
    [5, 5],
    [200, 200],
    [1000, 200],
  ])("clamps zoom %d to %d", (zoom, expected) => {
    expect(clampZoom(zoom)).toBe(expected);
  });

  it("keeps the board point under the pointer while wheel zooming", () => {
    const view = { cx: 3, cy: -4, zoom: 7 };
    const before = screenToBoard(view, size, 123, 321);
    for (const deltaY of [120, -120, 0]) {
      const next = zoomAboutPoint(view, size, 123, 321, wheelZoomFactor(deltaY));
      const after = screenToBoard(next, size, 123, 321);
      expect(after.x).toBeCloseTo(before.x, 9);
      expect(after.y).toBeCloseTo(before.y, 9);
    }
    expect(wheelZoomFactor(1)).toBe(1 / 1.1);
    expect(wheelZoomFactor(0)).toBe(1.1);
  });

  it("pans with the pointer: right and down move the board right and down", () => {
    expect(panView({ cx: 0, cy: 0, zoom: 2 }, 10, 20)).toEqual({ cx: -5, cy: 10, zoom: 2 });
  });
});

describe("fit", () => {
  it("fits 0..100 mm without points", () => {
    // margin 10 on both axes: min(600 / 120, 400 / 120)
    expect(fitViewToPoints([], size)).toEqual({ cx: 50, cy: 50, zoom: 400 / 120 });
  });

  it("takes the margin from the x extent for both axes", () => {
    const view = fitViewToPoints([{ x: 0, y: 0 }, { x: 200, y: 10 }], size);
    // margin 20: min(600 / 240, 400 / 50)
    expect(view).toEqual({ cx: 100, cy: 5, zoom: 2.5 });
  });

  it("uses at least 5 mm of margin", () => {
    expect(fitViewToPoints([{ x: 1, y: 1 }], size).zoom).toBe(40);
  });
});
