import { describe, expect, it } from "vitest";
import { decodeMemberName, encodeText, entryText, tokenizeLine } from "./text";

describe("tokenizeLine", () => {
  it.each([
    { name: "a quoted value with blanks", line: 'PRP DESCRIPTION "10k 1% 0603"', tokens: ["PRP", "DESCRIPTION", "10k 1% 0603"] },
    { name: "a split at a semicolon outside quotes", line: "CMP 0 1.0 2.0 0 N R1 RES;0=1,2=3", tokens: ["CMP", "0", "1.0", "2.0", "0", "N", "R1", "RES", "0=1,2=3"] },
    { name: "a semicolon inside quotes", line: "X 'a;b' c", tokens: ["X", "a;b", "c"] },
    { name: "an unclosed quote as a plain character", line: 'A "b c', tokens: ["A", "b", "c"] },
    { name: "an empty quoted pair", line: 'A "" B', tokens: ["A", "", "B"] },
    { name: "a bare run's outer quotes", line: "A b' 'c", tokens: ["A", "b", "c"] },
    { name: "tabs and runs of blanks", line: "\t OB  1 2\tI ", tokens: ["OB", "1", "2", "I"] },
  ])("keeps $name", ({ line, tokens }) => {
    expect(tokenizeLine(line)).toEqual(tokens);
  });
});

describe("text conversion", () => {
  it("decodes UTF-8 leniently and encodes back", () => {
    expect(entryText({ path: "a", data: encodeText("µm Ω") })).toBe("µm Ω");
    expect(entryText({ path: "a", data: new Uint8Array([0x61, 0xff, 0x62]) })).toBe("a\ufffdb");
  });

  it("reads member names as UTF-8 when valid, else one byte per character", () => {
    expect(decodeMemberName(encodeText("odb/Ü.txt"))).toBe("odb/Ü.txt");
    expect(decodeMemberName(new Uint8Array([0x6f, 0xdc, 0x2e]))).toBe("oÜ.");
  });
});
