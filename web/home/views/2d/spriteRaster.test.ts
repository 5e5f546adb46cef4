import { describe, expect, it } from "vitest";

import { blitSprite, clearPixelLayer, compactSprite, createPixelLayer, type RasterSprite } from "./spriteRaster";

// RGBA bytes as the platform's 32-bit words, as ImageData holds them.
function word(r: number, g: number, b: number, a: number): number {
  return new Uint32Array(new Uint8Array([r, g, b, a]).buffer)[0];
}

/** A 4 × 2 sprite with its origin at pixel (1, 1): left half red, right half blue, last pixel half-transparent. */
function sprite(): RasterSprite {
  const red = word(255, 0, 0, 255);
  const blue = word(0, 0, 255, 255);
  const pixels = new Uint32Array([red, red, blue, blue, red, red, blue, word(0, 0, 255, 128)]);
  return { width: 4, height: 2, pixels, bytes: new Uint8Array(pixels.buffer), originX: 1, originY: 1 };
}

function colourAt(layer: ReturnType<typeof createPixelLayer>, x: number, y: number): number[] {
  const at = (y * layer.width + x) * 4;
  return Array.from(layer.bytes.slice(at, at + 4));
}

/** The same sprite at column 2, row 1 of a 7 × 4 sheet of other (green) pixels. */
function sheetSprite(): RasterSprite {
  const alone = sprite();
  const pixels = new Uint32Array(7 * 4).fill(word(0, 255, 0, 255));
  for (let row = 0; row < 2; row++) pixels.set(alone.pixels.subarray(row * 4, row * 4 + 4), (1 + row) * 7 + 2);
  return { ...alone, pixels, bytes: new Uint8Array(pixels.buffer), offset: 7 + 2, stride: 7 };
}

describe("sprite placement into the pixel buffer", () => {
  it.each([
    ["plain", [1, 0, 0, 1, 5, 5]],
    ["rotated", [0, 1, -1, 0, 5, 5]],
    ["scaled and mirrored", [-2, 0, 0, 2, 5, 5]],
  ])("places a sprite held in a larger sheet exactly as the sprite alone (%s)", (_, m) => {
    const [a, b, c, d, e, f] = m;
    const alone = createPixelLayer(12, 12);
    blitSprite(alone, sprite(), a, b, c, d, e, f);
    const fromSheet = createPixelLayer(12, 12);
    blitSprite(fromSheet, sheetSprite(), a, b, c, d, e, f);
    expect(Array.from(fromSheet.bytes)).toEqual(Array.from(alone.bytes));
  });

  it("places the sprite origin at the translation, as drawImage at (-originX, -originY) would", () => {
    const layer = createPixelLayer(10, 10);
    blitSprite(layer, sprite(), 1, 0, 0, 1, 5, 5);
    expect(colourAt(layer, 4, 4)).toEqual([255, 0, 0, 255]);
    expect(colourAt(layer, 6, 4)).toEqual([0, 0, 255, 255]);
    expect(colourAt(layer, 3, 4)).toEqual([0, 0, 0, 0]);
    expect(colourAt(layer, 8, 5)).toEqual([0, 0, 0, 0]);
  });

  it.each([
    // A quarter turn (canvas rotate by +90°): sprite x runs down the screen.
    { name: "rotated", m: [0, 1, -1, 0, 5, 5], red: [5, 4], blue: [5, 6] },
    // Mirrored for the bottom side: sprite x runs right to left.
    { name: "mirrored", m: [-1, 0, 0, 1, 5, 5], red: [5, 4], blue: [3, 4] },
    // Scaled by two: every sprite pixel covers four screen pixels.
    { name: "scaled", m: [2, 0, 0, 2, 5, 5], red: [3, 3], blue: [7, 3] },
  ])("follows a $name transform", ({ m, red, blue }) => {
    const layer = createPixelLayer(10, 10);
    blitSprite(layer, sprite(), m[0], m[1], m[2], m[3], m[4], m[5]);
    expect(colourAt(layer, red[0], red[1])).toEqual([255, 0, 0, 255]);
    expect(colourAt(layer, blue[0], blue[1])).toEqual([0, 0, 255, 255]);
  });

  it("paints later sprites over earlier ones and blends half-transparent pixels", () => {
    const layer = createPixelLayer(10, 10);
    const s = sprite();
    blitSprite(layer, s, 1, 0, 0, 1, 5, 5);
    // Shifted one pixel left: its half-transparent pixel lands on opaque blue.
    blitSprite(layer, s, 1, 0, 0, 1, 4, 5);
    expect(colourAt(layer, 6, 5)).toEqual([0, 0, 255, 255]);
    const green = new Uint32Array([word(0, 255, 0, 128)]);
    blitSprite(layer, { width: 1, height: 1, pixels: green, bytes: new Uint8Array(green.buffer), originX: 0, originY: 0 }, 1, 0, 0, 1, 4, 4);
    const [r, g, b, a] = colourAt(layer, 4, 4);
    expect(a).toBe(255);
    expect([r, b]).toEqual([127, 0]);
    expect(g).toBeGreaterThan(120);
    clearPixelLayer(layer);
    expect(colourAt(layer, 4, 4)).toEqual([0, 0, 0, 0]);
  });

  it("clips at the buffer's edges", () => {
    const layer = createPixelLayer(4, 4);
    blitSprite(layer, sprite(), 1, 0, 0, 1, 0, 1);
    blitSprite(layer, sprite(), 1, 0, 0, 1, 3, 3);
    expect(colourAt(layer, 0, 0)).toEqual([255, 0, 0, 255]);
    expect(colourAt(layer, 3, 3)).toEqual([255, 0, 0, 255]);
  });

  // A sheet of 40 × 30 pixels; the sprite is its 30 × 20 box at column 5, row 7, origin (8, 5).
  const SHEET_W = 40;
  const SHEET_H = 30;
  function sheetOf(colourAt: (x: number, y: number) => number): Uint8ClampedArray {
    const words = new Uint32Array(SHEET_W * SHEET_H);
    for (let y = 0; y < SHEET_H; y++) for (let x = 0; x < SHEET_W; x++) words[y * SHEET_W + x] = colourAt(x, y);
    return new Uint8ClampedArray(words.buffer);
  }
  const sheetView = (data: Uint8ClampedArray): RasterSprite => {
    const pixels = new Uint32Array(data.buffer);
    return { width: 30, height: 20, pixels, bytes: new Uint8Array(data.buffer), originX: 8, originY: 5, offset: 7 * SHEET_W + 5, stride: SHEET_W };
  };

  it.each([
    // A fill with edge shades and clear pixels: a few colours, indexed.
    { name: "a few colours", colour: (x: number, y: number) => ((x + y) % 3 === 0 ? 0 : word(66, 133, 244, 255 - ((x * y) % 5) * 40)), indexed: true },
    // More than 256 colours: the words themselves.
    { name: "more colours than a palette holds", colour: (x: number, y: number) => word(x * 6, y * 8, (x * y) & 255, 128 + ((x + y) & 127)), indexed: false },
  ])("copies a sprite out of its sheet with the same pixels ($name)", ({ colour, indexed }) => {
    const data = sheetOf(colour);
    const copy = compactSprite(data, SHEET_W, { x: 5, y: 7, width: 30, height: 20, originX: 8, originY: 5 });
    expect(copy.indices !== undefined).toBe(indexed);
    expect(copy.pixels.buffer).not.toBe(data.buffer);
    data.fill(0, 0, 4); // the copy does not follow the sheet
    for (const m of [[1, 0, 0, 1, 9, 9], [0, 1.3, -1.3, 0, 30, 8], [-0.6, 0, 0, 0.6, 25, 10]]) {
      const expected = createPixelLayer(48, 48);
      blitSprite(expected, sheetView(sheetOf(colour)), m[0], m[1], m[2], m[3], m[4], m[5]);
      const actual = createPixelLayer(48, 48);
      blitSprite(actual, copy, m[0], m[1], m[2], m[3], m[4], m[5]);
      blitSprite(actual, copy, m[0], m[1], m[2], m[3], m[4] + 1, m[5]);
      blitSprite(expected, sheetView(sheetOf(colour)), m[0], m[1], m[2], m[3], m[4] + 1, m[5]);
      expect(Array.from(actual.bytes)).toEqual(Array.from(expected.bytes));
    }
  });
});

