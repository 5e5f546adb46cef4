import { describe, expect, it } from "vitest";

import { blitBoxIn, composeFootprints, placedBox, replacePlacements, type FootprintBlit } from "./footprintLayer";
import { createPixelLayer, type PixelLayer, type RasterSprite } from "./spriteRaster";

function word(r: number, g: number, b: number, a: number): number {
  return new Uint32Array(new Uint8Array([r, g, b, a]).buffer)[0];
}

/** A sprite of one colour, its origin at its centre. */
function solid(width: number, height: number, colour: number): RasterSprite {
  const pixels = new Uint32Array(width * height).fill(colour);
  return { width, height, pixels, bytes: new Uint8Array(pixels.buffer), originX: width / 2, originY: height / 2 };
}

const RED = solid(6, 4, word(255, 0, 0, 255));
const BLUE = solid(6, 4, word(0, 0, 255, 255));
// Half transparent, so the order of the parts under it shows in the blend.
const GLASS = solid(8, 8, word(0, 255, 0, 128));

const at = (index: number, raster: RasterSprite, x: number, y: number, turn = false): FootprintBlit =>
  turn ? { index, raster, a: 0, b: 1, c: -1, d: 0, e: x, f: y } : { index, raster, a: 1, b: 0, c: 0, d: 1, e: x, f: y };

/** Five parts of a list of six (the last one hidden); the glass lies over parts 0 and 1. */
const BEFORE: FootprintBlit[] = [at(0, RED, 6, 6), at(1, BLUE, 10, 7), at(2, RED, 25, 20), at(3, BLUE, 30, 8, true), at(4, GLASS, 8, 7)];
const W = 40;
const H = 30;
/** No part reaches this pixel: a full redraw clears it, a redraw of changed boxes leaves it. */
const UNTOUCHED = (H - 1) * W + (W - 1);

function replaced(blits: FootprintBlit[], index: number, next: FootprintBlit | null): FootprintBlit[] {
  const out = blits.filter((p) => p.index !== index);
  if (next) out.push(next);
  return out.sort((p, q) => p.index - q.index);
}

function drawnAlone(blits: FootprintBlit[], count = 6): PixelLayer {
  const layer = createPixelLayer(W, H);
  composeFootprints(layer, null, count, blits);
  return layer;
}

describe("footprint layer kept between draws", () => {
  it.each([
    { name: "a part's colour changes under the glass", after: replaced(BEFORE, 1, at(1, RED, 10, 7)) },
    { name: "a part moves", after: replaced(BEFORE, 2, at(2, RED, 20, 22)) },
    { name: "a part is hidden", after: replaced(BEFORE, 0, null) },
    { name: "a hidden part is shown", after: replaced(BEFORE, 5, at(5, BLUE, 4, 24, true)) },
    { name: "the glass over two parts turns", after: replaced(BEFORE, 4, at(4, GLASS, 8, 7, true)) },
  ])("redraws only the changed boxes, to the pixels a full draw gives, when $name", ({ after }) => {
    const layer = createPixelLayer(W, H);
    const frame = composeFootprints(layer, null, 6, BEFORE);
    layer.pixels[UNTOUCHED] = word(1, 2, 3, 4);
    const next = composeFootprints(layer, frame, 6, after);

    expect(layer.pixels[UNTOUCHED]).toBe(word(1, 2, 3, 4));
    layer.pixels[UNTOUCHED] = 0;
    expect(Array.from(layer.bytes)).toEqual(Array.from(drawnAlone(after).bytes));
    // And back, in the first frame's arrays.
    composeFootprints(layer, next, 6, BEFORE, frame);
    expect(Array.from(layer.bytes)).toEqual(Array.from(drawnAlone(BEFORE).bytes));
  });

  it.each([
    { name: "the list has another length", count: 7, after: BEFORE },
    { name: "a change covers much of the layer", count: 6, after: replaced(BEFORE, 5, at(5, solid(30, 20, word(9, 9, 9, 255)), 18, 14)) },
  ])("draws the whole layer anew when $name", ({ count, after }) => {
    const layer = createPixelLayer(W, H);
    const frame = composeFootprints(layer, null, 6, BEFORE);
    layer.pixels[UNTOUCHED] = word(1, 2, 3, 4);
    composeFootprints(layer, frame, count, after);

    expect(layer.pixels[UNTOUCHED]).toBe(0);
    expect(Array.from(layer.bytes)).toEqual(Array.from(drawnAlone(after, count).bytes));
  });
});

describe("footprints replaced in place (a selection change)", () => {
  it.each([
    { name: "a part under the glass gets another sprite", changes: [at(1, RED, 10, 7)] },
    { name: "the glass over two parts gets another sprite", changes: [at(4, solid(8, 8, word(0, 0, 255, 128)), 8, 7)] },
    { name: "two parts apart at once", changes: [at(0, BLUE, 6, 6), at(3, RED, 30, 8, true)] },
  ])("leaves the pixels a full draw gives, the rest untouched, when $name", ({ changes }) => {
    const layer = createPixelLayer(W, H);
    const frame = composeFootprints(layer, null, 6, BEFORE);
    layer.pixels[UNTOUCHED] = word(1, 2, 3, 4);
    const dirty = changes.flatMap((p) => [placedBox(frame, p.index), blitBoxIn(frame, p)]).filter((b) => b !== null);
    replacePlacements(frame, changes, dirty);

    expect(layer.pixels[UNTOUCHED]).toBe(word(1, 2, 3, 4));
    layer.pixels[UNTOUCHED] = 0;
    let after = BEFORE;
    for (const p of changes) after = replaced(after, p.index, p);
    expect(Array.from(layer.bytes)).toEqual(Array.from(drawnAlone(after).bytes));
    // The frame now says what the layer holds: the next draw of the first parts redraws them.
    composeFootprints(layer, frame, 6, BEFORE);
    expect(Array.from(layer.bytes)).toEqual(Array.from(drawnAlone(BEFORE).bytes));
  });
});
