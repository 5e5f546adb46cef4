import { describe, expect, it } from "vitest";
import { decodeIdfText } from "./decode";
import { formatIdfNumber, leadingInteger, leadingNumber, splitIdfLines, toIdfNumber, tokenizeIdfRecord } from "./fields";

describe("IDF number forms", () => {
  it.each([
    // field, leading number, leading integer, whole number
    ["1.5mm", 1.5, 1, 0],
    ["2.7", 2.7, 2, 2.7],
    ["-0.5", -0.5, -0, -0.5],
    [".5", 0.5, undefined, 0.5],
    ["1e3x", 1000, 1, 0],
    ["1e", 1, 1, 0],
    ["+12", 12, 12, 12],
    ["abc", undefined, undefined, 0],
    ["1e999", undefined, 1, 0],
    ["Infinity", undefined, undefined, 0],
    ["0x10", 0, 0, 0],
    ["", undefined, undefined, 0],
  ])("reads %j", (field, number, integer, whole) => {
    expect(leadingNumber(field)).toBe(number);
    expect(leadingInteger(field)).toBe(integer);
    expect(toIdfNumber(field)).toBe(whole);
  });

  it("takes finite numbers as they are and ignores blanks around a text", () => {
    expect(toIdfNumber(3.25)).toBe(3.25);
    expect(toIdfNumber(" 7 ")).toBe(7);
    expect(toIdfNumber(Number.NaN)).toBe(0);
    expect(toIdfNumber(-Infinity, 5)).toBe(5);
    expect(toIdfNumber(null)).toBe(0);
  });

  it.each([
    [12.3456, "12.345600"],
    [-0.5, "-0.500000"],
    ["abc", "0.000000"],
    ["4", "4.000000"],
    [Number.POSITIVE_INFINITY, "0.000000"],
  ])("formats %j as %j", (value, text) => {
    expect(formatIdfNumber(value)).toBe(text);
  });
});

describe("splitIdfLines", () => {
  it("drops the carriage return before each line feed only and keeps a final empty line", () => {
    expect(splitIdfLines("a\r\nb\rc\n")).toEqual(["a", "b\rc", ""]);
    expect(splitIdfLines("")).toEqual([""]);
  });
});

describe("tokenizeIdfRecord", () => {
  it.each([
    ['"SOIC8" "LM358" "U1"', ["SOIC8", "LM358", "U1"]],
    ["cs13_a pn-cap C1", ["cs13_a", "pn-cap", "C1"]],
    ['"SOIC 8"  LM358\tU1 ', ["SOIC 8", "LM358", "U1"]],
    ['"" x', ["", "x"]],
    ["", []],
    ['"open', undefined],
  ])("splits %j", (line, tokens) => {
    expect(tokenizeIdfRecord(line)).toEqual(tokens);
  });
});

describe("decodeIdfText", () => {
  it("replaces invalid bytes and drops a byte-order mark", () => {
    const bytes = Uint8Array.from([0xef, 0xbb, 0xbf, 0x2e, 0x48, 0x0a, 0x31, 0xb0, 0x0a, 0xe2, 0x82, 0xac]);
    expect(decodeIdfText(bytes)).toBe(".H\n1\ufffd\n€");
  });
});
