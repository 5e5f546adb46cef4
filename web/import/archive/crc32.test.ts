import pakoCrc32 from "pako/lib/zlib/crc32.js";
import { describe, expect, it } from "vitest";
import { crc32 } from "./crc32";
import { encodeText } from "./text";

describe("crc32", () => {
  it("gives the check value of the standard test text", () => {
    expect(crc32(encodeText("123456789"))).toBe(0xcbf43926);
  });

  it("agrees with the byte-at-a-time CRC on every length and offset around the 8-byte step", () => {
    const bytes = Uint8Array.from({ length: 64 }, (_, i) => (i * 151 + 7) & 0xff);
    for (let from = 0; from < 9; from++) {
      for (let to = from; to <= bytes.length; to++) {
        expect(crc32(bytes, from, to)).toBe(pakoCrc32(0, bytes, to - from, from) >>> 0);
      }
    }
  });
});
