import { describe, expect, it } from "vitest";

import { createEmptyPcbProject } from "./create";
import { createKeyedRecord } from "./keyed";
import { nonFinitePath, stringifyInSlices } from "./slicedJson";

/** Turns handed back to the page, counted; every member is its own slice (sliceMs 0). */
function everyMember() {
  const turns = { count: 0 };
  return { turns, slicing: { sliceMs: 0, yieldToPage: async () => void turns.count++ } };
}

const many = <T,>(n: number, make: (i: number) => T): T[] => Array.from({ length: n }, (_, i) => make(i));

function boardLike() {
  const instances = createKeyedRecord<unknown>();
  for (let i = 0; i < 40; i++) instances[`R${i}`] = { refDes: `R${i}`, x: i * 0.5, y: -i, side: i % 2 ? "top" : "bottom", outline: [[0, 0], [1, 2]] };
  // Keys that are special to plain objects are ordinary here.
  instances["__proto__"] = { refDes: "__proto__", x: 1 };
  instances["constructor"] = { refDes: "constructor" };
  instances["7"] = { refDes: "7" };
  return { ...createEmptyPcbProject(), instances, note: 'line\nbreak "quoted" \\ é \u2028' };
}

describe("stringifyInSlices", () => {
  it.each<[string, unknown]>([
    ["a board-like project", boardLike()],
    ["large nested arrays", { loops: many(30, (i) => many(20, (j) => ({ x: i, y: j }))), empty: [], none: {} }],
    ["members JSON leaves out or writes as null", { a: many(20, (i) => (i % 3 === 0 ? undefined : i % 3 === 1 ? () => i : i)), u: undefined, f: () => 1, s: Symbol("s"), n: null }],
    ["a container whose members are all left out", { big: Object.fromEntries(many(20, (i) => [`k${i}`, undefined])), rest: many(20, (i) => i) }],
    ["values with toJSON", { when: new Date(Date.UTC(2026, 0, 2)), list: many(20, (i) => new Date(Date.UTC(2026, 0, 1 + i))) }],
    ["a small value", { a: 1, b: [true, "x"] }],
    ["a bare array", many(40, (i) => ({ i }))],
    ["text", "plain"],
    ["nothing", null],
  ])("gives JSON.stringify's text for %s, compact and indented", async (_name, value) => {
    for (const indent of [0, 2]) {
      const { slicing } = everyMember();
      expect(await stringifyInSlices(value, indent, slicing)).toBe(JSON.stringify(value, null, indent));
    }
  });

  it("hands the page back between slices of a large value, and not at all for a small one", async () => {
    const large = everyMember();
    await stringifyInSlices(boardLike(), 2, large.slicing);
    expect(large.turns.count).toBeGreaterThan(40);
    const small = { turns: { count: 0 } };
    await stringifyInSlices(boardLike(), 2, { yieldToPage: async () => void small.turns.count++ });
    expect(small.turns.count).toBe(0);
  });

  it("stops with null once the value is stale", async () => {
    let turns = 0;
    const text = await stringifyInSlices(boardLike(), 0, { sliceMs: 0, yieldToPage: async () => void turns++, stale: () => turns >= 3 });
    expect(text).toBeNull();
    expect(turns).toBe(3);
  });

  it("names a non-finite number inside a large value or a small one, as the project's own check does", async () => {
    const project = boardLike();
    (project.instances as Record<string, { outline: number[][] }>).R12.outline = [[0, 0], [1, Number.NaN]];
    const nonFinite = (path: string) => new Error(`bad ${path}`);
    await expect(stringifyInSlices({ project }, 2, { ...everyMember().slicing, nonFinite })).rejects.toThrow(
      "bad project.instances.R12.outline[1][1]",
    );
    await expect(stringifyInSlices({ a: [1, Infinity] }, 2, { nonFinite })).rejects.toThrow("bad a[1]");
    expect(nonFinitePath({ a: [1, Infinity] }, "project")).toBe("project.a[1]");
  });

  it("refuses a cycle as JSON.stringify does", async () => {
    const loop: Record<string, unknown> = Object.fromEntries(many(20, (i) => [`k${i}`, i]));
    loop.self = { back: loop };
    await expect(stringifyInSlices(loop, 2, everyMember().slicing)).rejects.toThrow(TypeError);
  });
});
