// Bounded inflation of gzip, zlib and raw deflate streams, written straight into one growing
// buffer (pako's stream API allocates a fresh chunk per megabyte). The buffer starts at the size
// the container declares, but never above what the compressed bytes can hold, so a small file
// whose header lies about its size allocates no more than its data needs.
import * as zlib from "pako/lib/zlib/inflate.js";
import ZStream from "pako/lib/zlib/zstream.js";
import { crc32 } from "./crc32";
import type { ArchiveLimits, ArchiveStageCallback } from "./types";
import { tooLargeError } from "./types";

const Z_NO_FLUSH = 0;
const Z_FINISH = 4;
const Z_OK = 0;
const Z_STREAM_END = 1;
const Z_BUF_ERROR = -5;
/** 15-bit window, gzip or zlib header detected from the stream. */
const AUTO_HEADER_WINDOW_BITS = 15 + 32;
/** 15-bit window, no header: a zip member. */
export const RAW_DEFLATE_WINDOW_BITS = -15;
/** Deflate's largest expansion: one 258-byte match per bit pair of input, about 1032:1. */
export const MAX_DEFLATE_RATIO = 1032;
const INPUT_SLICE = 1024 * 1024;
const SMALLEST_BUFFER = 64 * 1024;

export interface InflateOptions {
  windowBits: number;
  /** Largest output; one byte more fails with `tooLarge`. */
  cap: number;
  tooLarge: () => Error;
  /** The size the container declares; trusted only up to what the input can expand to. */
  declaredSize?: number;
  /**
   * gzip files: further members after the first are read as one stream, zero padding is
   * skipped, and anything else after the data is handed to `onTrailing` (its byte count).
   */
  series?: boolean;
  onTrailing?: (byteCount: number) => void;
}

const GZIP_MAGIC_0 = 0x1f;
const GZIP_MAGIC_1 = 0x8b;

/** The zlib port's flag for computing and comparing a stream's check value. */
const WRAP_CHECK = 4;
const GZIP_FLAG_HEADER_CRC = 0x02;

/**
 * Whether the gzip member at `at` has its trailer checked here rather than by the zlib port:
 * every member but one with a header CRC, which only the port reads.
 */
function checksTrailerHere(bytes: Uint8Array, at: number, windowBits: number): boolean {
  return (
    windowBits === AUTO_HEADER_WINDOW_BITS &&
    bytes[at] === GZIP_MAGIC_0 &&
    bytes[at + 1] === GZIP_MAGIC_1 &&
    (bytes[at + 3] & GZIP_FLAG_HEADER_CRC) === 0
  );
}

const u32le = (b: Uint8Array, at: number) => (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)) >>> 0;

/** A gzip member's trailer (CRC-32, then size mod 2^32, before `end`) against its output. */
function checkGzipTrailer(bytes: Uint8Array, end: number, out: Uint8Array, from: number, to: number): void {
  // The zlib port's own words, so a damaged archive reads the same either way.
  if (crc32(out, from, to) !== u32le(bytes, end - 8)) throw new Error("incorrect data check");
  if ((to - from) >>> 0 !== u32le(bytes, end - 4)) throw new Error("incorrect length check");
}

function allZero(bytes: Uint8Array, from: number): boolean {
  for (let i = from; i < bytes.length; i++) if (bytes[i] !== 0) return false;
  return true;
}

/** Inflates `bytes` in one pass into a buffer that grows as data arrives, within `cap`. */
export function inflateBounded(bytes: Uint8Array, options: InflateOptions): Uint8Array {
  const { cap } = options;
  const ceiling = Math.min(bytes.length * MAX_DEFLATE_RATIO + 1024, cap + 1);
  const first = options.declaredSize && options.declaredSize > 0 ? options.declaredSize : SMALLEST_BUFFER;
  let out = new Uint8Array(Math.max(1, Math.min(first, ceiling)));
  let length = 0;
  const strm = new ZStream();
  if (zlib.inflateInit2(strm, options.windowBits) !== Z_OK) throw new Error(strm.msg || "inflate initialisation failed");
  const wrap = strm.state!.wrap;
  let memberStart = 0;
  let checkHere = false;
  const startMember = (at: number) => {
    memberStart = length;
    checkHere = checksTrailerHere(bytes, at, options.windowBits);
    strm.state!.wrap = checkHere ? wrap & ~WRAP_CHECK : wrap;
  };
  startMember(0);
  strm.input = bytes;
  strm.next_in = 0;
  let inputEnd = Math.min(INPUT_SLICE, bytes.length);
  strm.avail_in = inputEnd;
  try {
    for (;;) {
      if (length === out.length) {
        // Back-references of the deflate stream are offsets into the output: a larger buffer
        // must keep everything written so far where it is.
        if (out.length > cap) throw options.tooLarge();
        const grown = new Uint8Array(Math.min(Math.max(out.length * 2, SMALLEST_BUFFER), cap + 1));
        grown.set(out);
        out = grown;
      }
      strm.output = out;
      strm.next_out = length;
      strm.avail_out = out.length - length;
      const last = inputEnd === bytes.length;
      const status = zlib.inflate(strm, last ? Z_FINISH : Z_NO_FLUSH);
      length = strm.next_out;
      if (length > cap) throw options.tooLarge();
      if (status === Z_STREAM_END) {
        const at = strm.next_in;
        if (checkHere) checkGzipTrailer(bytes, at, out, memberStart, length);
        if (!options.series || at >= bytes.length || allZero(bytes, at)) break;
        // Some tools append a further gzip member (`cat a.gz b.gz`); others pad or append junk.
        if (bytes[at] !== GZIP_MAGIC_0 || bytes[at + 1] !== GZIP_MAGIC_1) {
          options.onTrailing?.(bytes.length - at);
          break;
        }
        zlib.inflateReset(strm);
        startMember(at);
        inputEnd = Math.min(at + INPUT_SLICE, bytes.length);
        strm.avail_in = inputEnd - at;
        continue;
      }
      if (status !== Z_OK && status !== Z_BUF_ERROR) throw new Error(strm.msg || "invalid compressed data");
      if (strm.avail_out === 0) continue;
      if (strm.avail_in === 0) {
        if (last) throw new Error(strm.msg || "unexpected end of file");
        const start = strm.next_in;
        inputEnd = Math.min(start + INPUT_SLICE, bytes.length);
        strm.avail_in = inputEnd - start;
      }
    }
  } finally {
    zlib.inflateEnd(strm);
  }
  return length === out.length ? out : out.subarray(0, length);
}

/** The size the gzip trailer declares (mod 2^32): of the last member only, so a hint. */
function declaredGzipSize(bytes: Uint8Array): number {
  if (bytes.length < 18) return 0;
  const n = bytes.length;
  return (bytes[n - 4] | (bytes[n - 3] << 8) | (bytes[n - 2] << 16) | (bytes[n - 1] << 24)) >>> 0;
}

/** Inflates a gzip (or zlib) file, failing past `limits.maxInflatedBytes`. */
export function gunzipWithStages(
  bytes: Uint8Array,
  options: { onStage?: ArchiveStageCallback; limits: ArchiveLimits; onWarning?: (message: string) => void; tooLarge?: Error },
): Uint8Array {
  const { onStage, limits } = options;
  onStage?.("gzip-start", "Starting gzip decompression...", 15);
  const tooLarge = options.tooLarge ?? tooLargeError(limits);
  const result = inflateBounded(bytes, {
    windowBits: AUTO_HEADER_WINDOW_BITS,
    cap: limits.maxInflatedBytes,
    tooLarge: () => tooLarge,
    declaredSize: declaredGzipSize(bytes),
    series: true,
    onTrailing: (count) =>
      options.onWarning?.(`${count.toLocaleString()} byte(s) after the end of the gzip data are not gzip data and were ignored.`),
  });
  onStage?.("gzip-done", `Gzip decompression finished (${result.length.toLocaleString()} bytes).`, 35);
  return result;
}
