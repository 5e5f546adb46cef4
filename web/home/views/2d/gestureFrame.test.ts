import { describe, expect, it } from "vitest";

import { boardToScreen, panView, zoomAboutPoint, type CanvasViewState } from "../geometry/viewTransform";
import { gesturePlacement } from "./gestureFrame";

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
