import { describe, expect, it } from "vitest";

import { getFootprintSprite, type CanvasFactory } from "./draw";

/** A canvas whose 2D context draws nothing and reads back clear pixels. */
const blankCanvas: CanvasFactory = (width, height) => {
  const ctx = new Proxy(
    { getImageData: (_x: number, _y: number, w: number, h: number) => ({ data: new Uint8ClampedArray(w * h * 4) }) },
    { get: (target, name) => (name in target ? target[name as keyof typeof target] : () => {}), set: () => true },
  );
  return { width, height, getContext: () => ctx } as unknown as OffscreenCanvas;
};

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
});
