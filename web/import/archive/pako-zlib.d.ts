// The low-level zlib port inside pako, which its type declarations leave out. Used to inflate
// straight into one buffer instead of through a chunk per megabyte.
declare module "pako/lib/zlib/zstream.js" {
  export default class ZStream {
    input: Uint8Array | null;
    next_in: number;
    avail_in: number;
    output: Uint8Array | null;
    next_out: number;
    avail_out: number;
    msg: string;
    state: { wrap: number; flags: number } | null;
  }
}

declare module "pako/lib/zlib/inflate.js" {
  import type ZStream from "pako/lib/zlib/zstream.js";
  export function inflateInit2(strm: ZStream, windowBits: number): number;
  export function inflate(strm: ZStream, flush: number): number;
  export function inflateReset(strm: ZStream): number;
  export function inflateEnd(strm: ZStream): number;
}

declare module "pako/lib/zlib/crc32.js" {
  /** zlib's CRC-32 of `len` bytes of `buf` from `pos`, continuing `crc`; a signed 32-bit value. */
  export default function crc32(crc: number, buf: Uint8Array, len: number, pos: number): number;
}
