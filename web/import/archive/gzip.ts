// gzip inflation with a cap on the inflated size, so a small archive cannot expand without
// bound. The output is written straight into one buffer sized from the gzip trailer, which keeps
// the peak near the inflated size (pako's stream API allocates a fresh chunk per megabyte).
import * as zlib from "pako/lib/zlib/inflate.js";
import ZStream from "pako/lib/zlib/zstream.js";
import type { ArchiveLimits, ArchiveStageCallback } from "./types";
import { tooLargeError } from "./types";

const Z_NO_FLUSH = 0;
const Z_FINISH = 4;
const Z_OK = 0;
const Z_STREAM_END = 1;
const Z_BUF_ERROR = -5;
/** 15-bit window, gzip or zlib header detected from the stream. */
const AUTO_HEADER_WINDOW_BITS = 15 + 32;

/** The size the gzip trailer declares (mod 2^32); a hint for the output buffer only. */
function declaredSize(bytes: Uint8Array): number {
  if (bytes.length < 18) return 0;
  const n = bytes.length;
  return (bytes[n - 4] | (bytes[n - 3] << 8) | (bytes[n - 2] << 16) | (bytes[n - 1] << 24)) >>> 0;
}

const INPUT_SLICE = 1024 * 1024;

/** Inflates a gzip (or zlib) stream in one pass, failing past `limits.maxInflatedBytes`. */
export function gunzipWithStages(
  bytes: Uint8Array,
  options: { onStage?: ArchiveStageCallback; limits: ArchiveLimits },
): Uint8Array {
  const { onStage, limits } = options;
  onStage?.("gzip-start", "Starting gzip decompression...", 15);
  const cap = limits.maxInflatedBytes;
  let out = new Uint8Array(Math.min(Math.max(declaredSize(bytes), 64 * 1024), cap + 1));
  let length = 0;
  const strm = new ZStream();
  if (zlib.inflateInit2(strm, AUTO_HEADER_WINDOW_BITS) !== Z_OK) throw new Error(strm.msg || "gzip initialisation failed");
  strm.input = bytes;
  strm.next_in = 0;
  let inputEnd = Math.min(INPUT_SLICE, bytes.length);
  strm.avail_in = inputEnd;
  try {
    for (;;) {
      if (length === out.length) {
        // Back-references of the deflate stream are offsets into the output: a larger buffer
        // must keep everything written so far where it is.
        if (out.length > cap) throw tooLargeError(limits);
        const grown = new Uint8Array(Math.min(out.length * 2, cap + 1));
        grown.set(out);
        out = grown;
      }
      strm.output = out;
      strm.next_out = length;
      strm.avail_out = out.length - length;
      const last = inputEnd === bytes.length;
      let status = zlib.inflate(strm, last ? Z_FINISH : Z_NO_FLUSH);
      length = strm.next_out;
      if (length > cap) throw tooLargeError(limits);
      // A gzip file may be a series of members; a zero byte after the end is padding.
      while (status === Z_STREAM_END && strm.avail_in > 0 && strm.state && strm.state.wrap & 2 && strm.state.flags !== 0 && bytes[strm.next_in] !== 0) {
        zlib.inflateReset(strm);
        status = zlib.inflate(strm, last ? Z_FINISH : Z_NO_FLUSH);
        length = strm.next_out;
        if (length > cap) throw tooLargeError(limits);
      }
      if (status === Z_STREAM_END) break;
      if (status !== Z_OK && status !== Z_BUF_ERROR) throw new Error(strm.msg || "invalid gzip data");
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
  const result = length === out.length ? out : out.subarray(0, length);
  onStage?.("gzip-done", `Gzip decompression finished (${length.toLocaleString()} bytes).`, 35);
  return result;
}
