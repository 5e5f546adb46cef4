// gzip inflation with a cap on the inflated size, so a small archive cannot expand without bound.
import { Inflate } from "pako";
import type { ArchiveLimits, ArchiveStageCallback } from "./types";
import { tooLargeError } from "./types";

/** The size the gzip trailer declares (mod 2^32); a hint for the output buffer only. */
function declaredSize(bytes: Uint8Array): number {
  if (bytes.length < 18) return 0;
  const n = bytes.length;
  return (bytes[n - 4] | (bytes[n - 3] << 8) | (bytes[n - 2] << 16) | (bytes[n - 1] << 24)) >>> 0;
}

/** Inflates a gzip (or zlib) stream in one pass, failing past `limits.maxInflatedBytes`. */
export function gunzipWithStages(
  bytes: Uint8Array,
  options: { onStage?: ArchiveStageCallback; limits: ArchiveLimits },
): Uint8Array {
  const { onStage, limits } = options;
  onStage?.("gzip-start", "Starting gzip decompression...", 15);
  const cap = limits.maxInflatedBytes;
  // Writing straight into one buffer sized by the trailer keeps the peak near the inflated size.
  let out = new Uint8Array(Math.min(Math.max(declaredSize(bytes), 64 * 1024), cap + 1));
  let length = 0;
  let overflow = false;
  // pako keeps an `ended` flag that its type declarations leave out.
  const inflater = new Inflate({ chunkSize: 1024 * 1024 }) as Inflate & { ended?: boolean };
  inflater.onData = (chunk: Uint8Array) => {
    if (overflow) return;
    if (length + chunk.length > cap) {
      overflow = true;
      return;
    }
    if (length + chunk.length > out.length) {
      const grown = new Uint8Array(Math.min(Math.max(out.length * 2, length + chunk.length), cap));
      grown.set(out.subarray(0, length));
      out = grown;
    }
    out.set(chunk, length);
    length += chunk.length;
  };
  // Feed in slices so that a bomb is stopped soon after it passes the cap.
  const slice = 256 * 1024;
  for (let p = 0; p < bytes.length && !overflow; p += slice) {
    const end = Math.min(p + slice, bytes.length);
    inflater.push(bytes.subarray(p, end), end === bytes.length);
    if (inflater.err) throw new Error(inflater.msg || "invalid gzip data");
    if (inflater.ended) break;
  }
  if (overflow) throw tooLargeError(limits);
  if (!inflater.ended && !overflow) throw new Error(inflater.msg || "unexpected end of file");
  const result = length === out.length ? out : out.subarray(0, length);
  onStage?.("gzip-done", `Gzip decompression finished (${length.toLocaleString()} bytes).`, 35);
  return result;
}
