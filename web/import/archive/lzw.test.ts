import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { uncompressLzw } from "./lzw";

// The text the fixtures were packed from with the `compress` tool (`compress -b <bits>`).
function sampleText(lines: number): string {
  let s = 1;
  const out: string[] = [];
  for (let i = 0; i < lines; i++) {
    s = (Math.imul(s, 1103515245) + 12345) >>> 0;
    out.push(`CMP ${i} ${(s % 100000) / 1000} ${((s >>> 8) % 80000) / 1000} ${(s % 4) * 90} N R${i} RES_${s % 37} ;0=${(s % 13) / 10}`);
  }
  return out.join("\n") + "\n";
}

const fixture = (name: string) => new Uint8Array(readFileSync(path.join(import.meta.dirname, "__fixtures__", name)));
const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes);

describe("uncompressLzw", () => {
  // 10-bit codes fill the table many times over (each fill ends in a table reset); 16-bit codes
  // grow from 9 to 13 bits, skipping the rest of a group at each change.
  it.each(["sample-b10.txt.Z", "sample-b16.txt.Z"])("expands %s as the tool packed it", (name) => {
    expect(text(uncompressLzw(fixture(name)))).toBe(sampleText(800));
  });

  it("expands an empty stream and a single byte", () => {
    expect(uncompressLzw(new Uint8Array([0x1f, 0x9d, 0x90]))).toEqual(new Uint8Array());
    expect(text(uncompressLzw(new Uint8Array([0x1f, 0x9d, 0x90, 0x41, 0x00])))).toBe("A");
  });

  it.each([
    ["is not a compressed stream", new Uint8Array([0x1f, 0x8b, 0x08, 0]), /Not a compressed/],
    ["has a code width past 16 bits", new Uint8Array([0x1f, 0x9d, 0x91, 0]), /17-bit/],
    ["starts with a code that is no byte", new Uint8Array([0x1f, 0x9d, 0x90, 0xff, 0x01]), /damaged/],
    ["names a code not yet defined", new Uint8Array([0x1f, 0x9d, 0x90, 0x41, 0xf0, 0x07]), /damaged/],
  ])("throws on a stream that %s", (_what, bytes, message) => {
    expect(() => uncompressLzw(bytes)).toThrow(message);
  });

  it("stops at the size cap with the caller's error", () => {
    const tooLarge = new Error("too large");
    expect(() => uncompressLzw(fixture("sample-b16.txt.Z"), 10_000, tooLarge)).toThrow(tooLarge);
  });
});
