// Footprint bitmaps placed into one pixel buffer. A software canvas spends tens of microseconds on
// every transformed drawImage, which a board of 20,000 parts cannot afford per frame; copying the
// sprite's pixels ourselves costs only the few pixels each footprint covers when zoomed out.

/**
 * A sprite's pixels as 32-bit RGBA words (the platform's byte order, as ImageData holds them), or
 * as one byte per pixel into a palette of such words: a footprint holds a few colours (its fill,
 * the fill's edge shades, clear), so a board's sprites take a quarter of the memory that way.
 */
export interface RasterSprite {
  width: number;
  height: number;
  /** The pixels; with `indices`, the palette they index. */
  pixels: Uint32Array;
  /** The same words as bytes, for blending partly transparent edges. */
  bytes: Uint8Array;
  /** Per pixel, its word's place in `pixels`; absent when `pixels` holds the pixels themselves. */
  indices?: Uint8Array;
  originX: number;
  originY: number;
  /**
   * Where the sprite lies in its pixels (`indices` or `pixels`) when they hold a larger image (a
   * sheet of sprites): the index of its top-left pixel and the image's row length. By default 0
   * and `width`.
   */
  offset?: number;
  stride?: number;
}

/** Where a sprite lies in a larger image (column x, row y, its size) and its origin within itself. */
export interface SpriteBox {
  x: number;
  y: number;
  width: number;
  height: number;
  originX: number;
  originY: number;
}

/**
 * The sprite in `box` of an RGBA image whose rows are `stride` pixels long, in arrays of its own,
 * so the image can go: palette-indexed when it holds at most 256 colours, else its words.
 */
export function compactSprite(data: Uint8ClampedArray, stride: number, box: SpriteBox): RasterSprite {
  const { x, y, width, height, originX, originY } = box;
  const words = new Uint32Array(data.buffer, data.byteOffset, data.length >> 2);
  const indices = new Uint8Array(width * height);
  const palette: number[] = [];
  const known = new Map<number, number>();
  // Runs of one colour are the rule (clear, then the fill): the last word saves most look-ups.
  let lastWord = -1;
  let lastIndex = 0;
  for (let row = 0; row < height; row++) {
    const from = (y + row) * stride + x;
    const to = row * width;
    for (let col = 0; col < width; col++) {
      const word = words[from + col];
      if (word !== lastWord) {
        let index = known.get(word);
        if (index === undefined) {
          if (palette.length === 256) return copiedSprite(words, stride, box);
          index = palette.length;
          palette.push(word);
          known.set(word, index);
        }
        lastWord = word;
        lastIndex = index;
      }
      indices[to + col] = lastIndex;
    }
  }
  const pixels = Uint32Array.from(palette);
  return { width, height, pixels, bytes: new Uint8Array(pixels.buffer), indices, originX, originY };
}

function copiedSprite(words: Uint32Array, stride: number, box: SpriteBox): RasterSprite {
  const { x, y, width, height, originX, originY } = box;
  const pixels = new Uint32Array(width * height);
  for (let row = 0; row < height; row++) pixels.set(words.subarray((y + row) * stride + x, (y + row) * stride + x + width), row * width);
  return { width, height, pixels, bytes: new Uint8Array(pixels.buffer), originX, originY };
}

export interface PixelLayer {
  width: number;
  height: number;
  image: ImageData | null;
  bytes: Uint8ClampedArray;
  pixels: Uint32Array;
}

export function createPixelLayer(width: number, height: number, image: ImageData | null = null): PixelLayer {
  const bytes = image ? image.data : new Uint8ClampedArray(width * height * 4);
  return { width, height, image, bytes, pixels: new Uint32Array(bytes.buffer, bytes.byteOffset, width * height) };
}

export function clearPixelLayer(layer: PixelLayer): void {
  layer.pixels.fill(0);
}

const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
const ALPHA_SHIFT = littleEndian ? 24 : 0;

/** Source-over of one non-premultiplied RGBA pixel onto the layer, byte by byte. */
function blendPixel(bytes: Uint8ClampedArray, at: number, sprite: Uint8Array, from: number): void {
  const sa = sprite[from + 3] / 255;
  const da = bytes[at + 3] / 255;
  const oa = sa + da * (1 - sa);
  if (oa <= 0) return;
  for (let k = 0; k < 3; k++) {
    bytes[at + k] = (sprite[from + k] * sa + bytes[at + k] * da * (1 - sa)) / oa;
  }
  bytes[at + 3] = oa * 255;
}

/** A box of layer pixels: columns x0 to x1 and rows y0 to y1, the ends excluded. */
export interface BlitClip {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

/** The layer pixels that `blitSprite` with this map may touch, or null when none. */
export function blitBox(layer: PixelLayer, sprite: RasterSprite, a: number, b: number, c: number, d: number, e: number, f: number): BlitClip | null {
  const det = a * d - b * c;
  if (!(Math.abs(det) > 1e-12)) return null;
  const left = -sprite.originX;
  const top = -sprite.originY;
  const right = left + sprite.width;
  const bottom = top + sprite.height;
  // The box of the four transformed corners, without allocating per corner.
  const ax0 = a * left;
  const ax1 = a * right;
  const cy0 = c * top;
  const cy1 = c * bottom;
  const bx0 = b * left;
  const bx1 = b * right;
  const dy0 = d * top;
  const dy1 = d * bottom;
  const minX = Math.min(ax0, ax1) + Math.min(cy0, cy1) + e;
  const maxX = Math.max(ax0, ax1) + Math.max(cy0, cy1) + e;
  const minY = Math.min(bx0, bx1) + Math.min(dy0, dy1) + f;
  const maxY = Math.max(bx0, bx1) + Math.max(dy0, dy1) + f;
  const x0 = Math.max(0, Math.floor(minX));
  const y0 = Math.max(0, Math.floor(minY));
  const x1 = Math.min(layer.width, Math.ceil(maxX));
  const y1 = Math.min(layer.height, Math.ceil(maxY));
  return x0 < x1 && y0 < y1 ? { x0, y0, x1, y1 } : null;
}

/**
 * Draws the sprite with the affine map (a, b, c, d, e, f) from its origin-relative pixel frame to
 * the layer, as a canvas transform would: X = a·x + c·y + e, Y = b·x + d·y + f. Every layer pixel
 * whose centre maps into the sprite takes the nearest sprite pixel.
 */
export function blitSprite(layer: PixelLayer, sprite: RasterSprite, a: number, b: number, c: number, d: number, e: number, f: number): void {
  const box = blitBox(layer, sprite, a, b, c, d, e, f);
  if (box) blitWithin(layer, sprite, a, b, c, d, e, f, box.x0, box.y0, box.x1, box.y1);
}

/** `blitSprite` over the layer pixels x0..x1 × y0..y1 only, a box within the one `blitBox` gives. */
export function blitWithin(
  layer: PixelLayer,
  sprite: RasterSprite,
  a: number,
  b: number,
  c: number,
  d: number,
  e: number,
  f: number,
  x0: number,
  y0: number,
  x1: number,
  y1: number,
): void {
  if (x0 >= x1 || y0 >= y1) return;
  const det = a * d - b * c;

  // Inverse map from a layer pixel centre to sprite pixel coordinates.
  const ia = d / det;
  const ib = -b / det;
  const ic = -c / det;
  const id = a / det;
  const sw = sprite.width;
  const sh = sprite.height;
  const stride = sprite.stride ?? sw;
  const offset = sprite.offset ?? 0;
  const src = sprite.pixels;
  const srcBytes = sprite.bytes;
  const indices = sprite.indices;
  const dst = layer.pixels;
  const dstBytes = layer.bytes;
  const W = layer.width;
  for (let py = y0; py < y1; py++) {
    const X = x0 + 0.5 - e;
    const Y = py + 0.5 - f;
    let u = ia * X + ic * Y + sprite.originX;
    let v = ib * X + id * Y + sprite.originY;
    let at = py * W + x0;
    for (let px = x0; px < x1; px++, at++, u += ia, v += ib) {
      if (u < 0 || v < 0 || u >= sw || v >= sh) continue;
      const pixel = offset + (v | 0) * stride + (u | 0);
      const from = indices ? indices[pixel] : pixel;
      const word = src[from];
      const alpha = (word >>> ALPHA_SHIFT) & 255;
      if (alpha === 0) continue;
      if (alpha === 255 || dst[at] === 0) dst[at] = word;
      else blendPixel(dstBytes, at * 4, srcBytes, from * 4);
    }
  }
}
