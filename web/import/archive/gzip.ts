// Bounded inflation of gzip, zlib and raw deflate streams, written straight into one growing
// buffer (pako's stream API allocates a fresh chunk per megabyte). The buffer starts at the size
// the container declares, but never above what the compressed bytes can hold nor above 64 MB,
// so a file whose header lies about its size allocates no more than its data needs.
import * as zlib from "pako/lib/zlib/inflate.js";
import ZStream from "pako/lib/zlib/zstream.js";
import { crc32 } from "./crc32";
import type { ArchiveLimits, ArchiveStageCallback, ArchiveWarningCallback } from "./types";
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
/**
 * The most a declared size is trusted with before any data has come out: a real member of a
 * job's layer is tens of MB, and past this the buffer grows as the data arrives.
 */
const TRUSTED_START = 64 * 1024 * 1024;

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

/** A gzip member's trailer (CRC-32, then size mod 2^32, before `end`) against its output's. */
function checkGzipTrailer(bytes: Uint8Array, end: number, crc: number, length: number): void {
  // The zlib port's own words, so a damaged archive reads the same either way.
  if (crc !== u32le(bytes, end - 8)) throw new Error("incorrect data check");
  if (length >>> 0 !== u32le(bytes, end - 4)) throw new Error("incorrect length check");
}

function allZero(bytes: Uint8Array, from: number): boolean {
  for (let i = from; i < bytes.length; i++) if (bytes[i] !== 0) return false;
  return true;
}

/** Where the next output goes, given how much has come out so far: a buffer and an offset in it. */
type OutputRoom = (produced: number) => { out: Uint8Array; at: number };

/** The largest output `bytes` can expand to, within `cap` (one byte past it, to tell it apart). */
function outputCeiling(bytes: Uint8Array, cap: number): number {
  return Math.min(bytes.length * MAX_DEFLATE_RATIO + 1024, cap + 1);
}

/**
 * The inflated stream of `bytes` in pieces, each a view of the room `room` gave for it (valid
 * until the next piece is asked for), within `options.cap`; returns the whole length.
 */
function* inflatePieces(bytes: Uint8Array, options: InflateOptions, room: OutputRoom): Generator<Uint8Array, number> {
  const { cap } = options;
  let produced = 0;
  const strm = new ZStream();
  if (zlib.inflateInit2(strm, options.windowBits) !== Z_OK) throw new Error(strm.msg || "inflate initialisation failed");
  const wrap = strm.state!.wrap;
  let memberCrc = 0;
  let memberLength = 0;
  let checkHere = false;
  const startMember = (at: number) => {
    memberCrc = 0;
    memberLength = 0;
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
      const { out, at } = room(produced);
      strm.output = out;
      strm.next_out = at;
      strm.avail_out = out.length - at;
      const last = inputEnd === bytes.length;
      const status = zlib.inflate(strm, last ? Z_FINISH : Z_NO_FLUSH);
      const count = strm.next_out - at;
      produced += count;
      if (produced > cap) throw options.tooLarge();
      if (count > 0) {
        if (checkHere) memberCrc = crc32(out, at, at + count, memberCrc);
        memberLength += count;
        yield out.subarray(at, at + count);
      }
      if (status === Z_STREAM_END) {
        const end = strm.next_in;
        if (checkHere) checkGzipTrailer(bytes, end, memberCrc, memberLength);
        if (!options.series || end >= bytes.length || allZero(bytes, end)) break;
        // Some tools append a further gzip member (`cat a.gz b.gz`); others pad or append junk.
        if (bytes[end] !== GZIP_MAGIC_0 || bytes[end + 1] !== GZIP_MAGIC_1) {
          options.onTrailing?.(bytes.length - end);
          break;
        }
        zlib.inflateReset(strm);
        startMember(end);
        inputEnd = Math.min(end + INPUT_SLICE, bytes.length);
        strm.avail_in = inputEnd - end;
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
  return produced;
}

/** Inflates `bytes` in one pass into a buffer that grows as data arrives, within `cap`. */
export function inflateBounded(bytes: Uint8Array, options: InflateOptions): Uint8Array {
  const { cap } = options;
  const ceiling = outputCeiling(bytes, cap);
  const declared = options.declaredSize && options.declaredSize > 0 ? options.declaredSize : 0;
  // One byte past the declared size tells a stream that runs past it without a last copy.
  const first = declared > 0 ? Math.min(declared + 1, TRUSTED_START) : SMALLEST_BUFFER;
  let out = new Uint8Array(Math.max(1, Math.min(first, ceiling)));
  const room: OutputRoom = (produced) => {
    if (produced === out.length) {
      // Back-references of the deflate stream are offsets into the output: a larger buffer
      // must keep everything written so far where it is.
      if (out.length > cap) throw options.tooLarge();
      // Data that has come this far makes the declared size believable: the buffer grows to it
      // at once, so a stream that runs past it (a bomb) peaks near its cap, not half as much
      // again in the last doubling's copy.
      const target = declared >= out.length ? declared + 1 : Math.max(out.length * 2, SMALLEST_BUFFER);
      const grown = new Uint8Array(Math.min(target, cap + 1));
      grown.set(out);
      out = grown;
    }
    return { out, at: produced };
  };
  const pieces = inflatePieces(bytes, options, room);
  let step = pieces.next();
  while (!step.done) step = pieces.next();
  const length = step.value;
  return length === out.length ? out : out.subarray(0, length);
}

/** What one piece of a streamed inflate holds at most: it is written over for the next. */
const STREAM_PIECE = 256 * 1024;

/**
 * The inflated stream of `bytes` in pieces written over one small buffer: a reader that keeps
 * only some of the stream pays for no memory of the rest (fresh memory costs a large archive's
 * inflate more than the inflate itself).
 */
export function inflateStream(bytes: Uint8Array, options: InflateOptions): Generator<Uint8Array, number> {
  const buffer = new Uint8Array(Math.max(1, Math.min(STREAM_PIECE, outputCeiling(bytes, options.cap))));
  return inflatePieces(bytes, options, () => ({ out: buffer, at: 0 }));
}

/** The size the gzip trailer declares (mod 2^32): of the last member only, so a hint. */
function declaredGzipSize(bytes: Uint8Array): number {
  if (bytes.length < 18) return 0;
  const n = bytes.length;
  return (bytes[n - 4] | (bytes[n - 3] << 8) | (bytes[n - 2] << 16) | (bytes[n - 1] << 24)) >>> 0;
}

interface GunzipOptions {
  limits: ArchiveLimits;
  onWarning?: ArchiveWarningCallback;
  tooLarge?: Error;
}

/** How a gzip file is inflated: its members in series, within `limits.maxInflatedBytes`. */
function gunzipOptions(bytes: Uint8Array, options: GunzipOptions): InflateOptions {
  const tooLarge = options.tooLarge ?? tooLargeError(options.limits);
  return {
    windowBits: AUTO_HEADER_WINDOW_BITS,
    cap: options.limits.maxInflatedBytes,
    tooLarge: () => tooLarge,
    declaredSize: declaredGzipSize(bytes),
    series: true,
    onTrailing: (count) =>
      options.onWarning?.(`${count.toLocaleString()} byte(s) after the end of the gzip data are not gzip data and were ignored.`, "trailing-data"),
  };
}

export const GZIP_START_STAGE = ["gzip-start", "Starting gzip decompression...", 15] as const;

export function gzipDoneStage(length: number): [string, string, number] {
  return ["gzip-done", `Gzip decompression finished (${length.toLocaleString()} bytes).`, 35];
}

/** Inflates a gzip (or zlib) file, failing past `limits.maxInflatedBytes`. */
export function gunzipWithStages(bytes: Uint8Array, options: GunzipOptions & { onStage?: ArchiveStageCallback }): Uint8Array {
  const { onStage } = options;
  onStage?.(...GZIP_START_STAGE);
  const result = inflateBounded(bytes, gunzipOptions(bytes, options));
  onStage?.(...gzipDoneStage(result.length));
  return result;
}

/** A gzip (or zlib) file's inflated stream in pieces (see `inflateStream`); the caller tells its stages. */
export function gunzipStream(bytes: Uint8Array, options: GunzipOptions): Generator<Uint8Array, number> {
  return inflateStream(bytes, gunzipOptions(bytes, options));
}
