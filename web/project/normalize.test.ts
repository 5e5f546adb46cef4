import { describe, expect, it } from "vitest";
import { createDefaultPartThermal, createEmptyPcbProject } from "./create";
import { BREVIX_SCHEMA, parseBrevixText } from "./brevix";
import { filterPersistedBoardSections, normalizeBoardOutlineLoops, normalizeOpenedPcbProject, normalizePcbProject } from "./normalize";
import type { BoardOutlinePoint, BoardSection, PartDefinition, PcbProject } from "./types";

const square: BoardOutlinePoint[] = [
  { x: 0, y: 0, id: 0 },
  { x: 10, y: 0, id: 0 },
  { x: 10, y: 20, id: 0 },
  { x: 0, y: 20, id: 0 },
];

function part(extra: Partial<PartDefinition> = {}): PartDefinition {
  return { partNumber: "PN", packageType: "PKG", thermal: createDefaultPartThermal(), ...extra };
}

function project(fill: (p: PcbProject) => void = () => {}): PcbProject {
  const p = createEmptyPcbProject();
  p.board.outlineLoops = [square];
  p.board.stats = { width: 10, height: 20 };
  fill(p);
  return p;
}

describe("normalizePcbProject identity", () => {
  it("returns a normalised project itself, with every branch", () => {
    const once = normalizePcbProject(
      project((p) => {
        p.parts.A = part();
        p.parts.B = part({ geometry: [square] });
        p.instances.U1 = { refDes: "U1", partId: "A", x: 0, y: 0, rotation: 0, side: "TOP", active: true, visible: true };
        p.board.sections = [{ kind: "routeOutline", owner: "UNOWNED", lines: [] }];
      }),
    );
    expect(normalizePcbProject(once)).toBe(once);
  });

  it("shares untouched branches when one part changes", () => {
    const input = project((p) => {
      p.parts.A = part({ lengthMm: 3.2 });
      p.parts.B = part({ geometry: [square] });
      p.parts.C = part({ lengthMm: 1, widthMm: 1 });
    });
    const out = normalizePcbProject(input);
    expect(out).not.toBe(input);
    expect(out.parts.A).toEqual({ ...input.parts.A, lengthMm: 3.2, widthMm: 2 });
    expect(out.parts.B).toBe(input.parts.B);
    expect(out.parts.C).toBe(input.parts.C);
    expect(Object.keys(out.parts)).toEqual(["A", "B", "C"]);
    expect(out.board).toBe(input.board);
    expect(out.instances).toBe(input.instances);
    expect(out.metadata).toBe(input.metadata);
    expect(input.parts.A.widthMm).toBeUndefined();
  });

  it("keeps unchanged loops when another loop is cleaned", () => {
    const dirty = [...square, { x: 0, y: 0.0005, id: 1 }];
    const loops = [square, dirty];
    const out = normalizeBoardOutlineLoops(loops);
    expect(out).not.toBe(loops);
    expect(out[0]).toBe(square);
    expect(out[1]).toEqual(square);
  });
});

describe("board extent", () => {
  it.each([
    { name: "a missing height from the outline", stats: { width: 10, height: 0 }, expected: { width: 10, height: 20 } },
    { name: "a stored width kept over the outline", stats: { width: 50, height: -1 }, expected: { width: 50, height: 20 } },
    { name: "no stats at all", stats: undefined, expected: { width: 10, height: 20 } },
  ])("takes $name", ({ stats, expected }) => {
    const input = project((p) => {
      p.board.stats = stats as never;
    });
    const out = normalizePcbProject(input);
    expect(out.board.stats).toEqual(expected);
    expect(normalizePcbProject(out)).toBe(out);
  });

  it("gives a board without outline or stats the extent 0 by 0, stably", () => {
    const bare = { parts: {}, instances: {}, board: { outlineLoops: [], drilledHoles: [], thicknessMm: 0 }, metadata: {} } as PcbProject;
    const out = normalizePcbProject(bare);
    expect(out.board).toEqual({ outlineLoops: [], drilledHoles: [], thicknessMm: 0, sections: [], stats: { width: 0, height: 0 } });
    expect(Object.keys(out.board)).toEqual(["outlineLoops", "drilledHoles", "thicknessMm", "sections", "stats"]);
    expect(normalizePcbProject(out)).toBe(out);
  });

  it("ignores points that are not finite", () => {
    const input = project((p) => {
      p.board.stats = undefined;
      p.board.outlineLoops = [[...square, { x: Number.NaN, y: 99, id: 0 }]];
    });
    expect(normalizePcbProject(input).board.stats).toEqual({ width: 10, height: 20 });
  });
});

describe("loop cleaning", () => {
  const p = (x: number, y: number, angle?: number): BoardOutlinePoint => (angle === undefined ? { x, y, id: 0 } : { x, y, id: 0, angle });
  it.each([
    {
      name: "drops a fifth point that repeats the first within 0.0005",
      loop: [p(0, 0), p(1, 0), p(1, 1), p(0, 1), p(0.0005, 0)],
      kept: [0, 1, 2, 3],
    },
    { name: "keeps a triangle whose third point repeats the first", loop: [p(0, 0), p(1, 0), p(0, 0)], kept: "same" },
    { name: "keeps a closing point reached by an arc", loop: [p(0, 0), p(1, 0), p(1, 1), p(0, 0, 90)], kept: "same" },
    {
      name: "merges against the last kept point",
      loop: [p(0, 0), p(0.0006, 0), p(0.0012, 0), p(1, 0), p(1, 1)],
      kept: [0, 2, 3, 4],
    },
    { name: "keeps a full circle's point on its centre", loop: [p(5, 5), p(5, 5, 360), p(6, 6), p(7, 5)], kept: "same" },
    {
      name: "drops several straight closing points",
      loop: [p(0, 0), p(1, 0), p(1, 1), p(0.0004, 0), p(0, 0.0009)],
      kept: [0, 1, 2],
    },
    { name: "leaves a two-point loop alone", loop: [p(0, 0), p(0, 0)], kept: "same" },
    { name: "returns the loop when cleaning would leave two points", loop: [p(0, 0), p(0, 0.0001), p(1, 0), p(0, 0.0002)], kept: "same" },
  ])("$name", ({ loop, kept }) => {
    const [out] = normalizeBoardOutlineLoops([loop]);
    if (kept === "same") expect(out).toBe(loop);
    else {
      expect(out).toEqual((kept as number[]).map((i) => loop[i]));
      (kept as number[]).forEach((i, k) => expect(out[k]).toBe(loop[i]));
    }
  });

  it("gives an empty list for no loops", () => {
    expect(normalizeBoardOutlineLoops(undefined)).toEqual([]);
  });
});

describe("part outlines of an opened project file", () => {
  type G = { x: number; y: number; angle?: number }[];
  // KiCad writes every package outline as OB p0, OS p0, ..., OS p0; files saved before the
  // readers dropped repeated points still hold them.
  const kicad: G = [{ x: 0, y: 0 }, { x: 0, y: 0 }, { x: 2, y: 0 }, { x: 2, y: 1 }, { x: 0, y: 1 }, { x: 0, y: 0 }];
  const clean: G = [{ x: 0, y: 0 }, { x: 2, y: 0 }, { x: 2, y: 1 }, { x: 0, y: 1 }];
  const arcClosed: G = [{ x: 0, y: 0 }, { x: 2, y: 0 }, { x: 2, y: 2 }, { x: 0, y: 0, angle: 90 }];
  const saved = (geometry: [string, G[]][]) =>
    JSON.stringify({
      schema: BREVIX_SCHEMA,
      version: 5,
      project: {
        metadata: {},
        board: { outlineLoops: [square], drilledHoles: [], thicknessMm: 1.6, stats: { width: 10, height: 20 } },
        parts: Object.fromEntries(geometry.map(([key, loops]) => [key, { ...part(), geometry: loops }])),
        instances: {},
      },
    });

  it.each<{ name: string; loops: G[]; kept: G[] }>([
    { name: "drops KiCad's repeated first and closing points", loops: [kicad], kept: [clean] },
    { name: "cleans a cut-out and keeps a clean first loop", loops: [clean, [...clean, { x: 0, y: 0.0004 }]], kept: [clean, clean] },
    { name: "keeps a closing point reached by an arc", loops: [arcClosed], kept: [arcClosed] },
  ])("$name", ({ loops, kept }) => {
    const opened = normalizeOpenedPcbProject(parseBrevixText(saved([["P", loops]])).project);
    expect(opened.parts.P.geometry).toEqual(kept);
    expect(opened.parts.P.partNumber).toBe("PN");
    expect(normalizeOpenedPcbProject(opened)).toBe(opened);
  });

  it("copies only the parts whose outlines change, a part keyed __proto__ as any other", () => {
    const project = parseBrevixText(saved([["__proto__", [kicad]], ["B", [clean]]])).project;
    const opened = normalizeOpenedPcbProject(project);
    expect(Object.keys(opened.parts)).toEqual(["__proto__", "B"]);
    expect(Object.getOwnPropertyDescriptor(opened.parts, "__proto__")!.value.geometry).toEqual([clean]);
    expect(opened.parts.B).toBe(project.parts.B);
    expect(Object.getOwnPropertyDescriptor(project.parts, "__proto__")!.value.geometry).toEqual([kicad]);
    expect(({} as Record<string, unknown>).geometry).toBeUndefined();
  });

  it("returns a clean project itself", () => {
    const project = normalizePcbProject(parseBrevixText(saved([["P", [clean]]])).project);
    expect(normalizeOpenedPcbProject(project)).toBe(project);
  });
});

describe("sections", () => {
  const keep: BoardSection = { kind: "placeKeepout", owner: "MCAD", lines: ["0 1 2 0"] };
  const route: BoardSection = { kind: "routeOutline", owner: "UNOWNED", lines: ["0 0 0 0"] };
  const via: BoardSection = { kind: "viaKeepout", owner: "ECAD", lines: [] };

  it("drops routeOutline entries and keeps the others in order", () => {
    expect(filterPersistedBoardSections([keep, route, via])).toEqual([keep, via]);
  });

  it("returns the same list when nothing is dropped, and a new empty list for none", () => {
    const list = [keep, via];
    expect(filterPersistedBoardSections(list)).toBe(list);
    expect(filterPersistedBoardSections(undefined)).toEqual([]);
  });
});

describe("keys from board files", () => {
  const thermal = JSON.stringify(createDefaultPartThermal());
  const text = `{"parts":{
      "__proto__":{"partNumber":"X","packageType":"Y","thermal":${thermal}},
      "constructor":{"partNumber":"C","packageType":"D","lengthMm":4,"widthMm":4,"thermal":${thermal}}},
    "instances":{},"board":{"outlineLoops":[],"drilledHoles":[],"thicknessMm":0},"metadata":{}}`;

  it("normalises a part keyed __proto__ as an ordinary entry", () => {
    const parsed = JSON.parse(text) as PcbProject;
    const out = normalizePcbProject(parsed);
    expect(Object.keys(out.parts)).toEqual(["__proto__", "constructor"]);
    expect(Object.getOwnPropertyDescriptor(out.parts, "__proto__")!.value).toMatchObject({ partNumber: "X", lengthMm: 2, widthMm: 2 });
    expect(out.parts.constructor).toBe(parsed.parts.constructor);
    expect(({} as Record<string, unknown>).partNumber).toBeUndefined();
    expect(JSON.parse(JSON.stringify(out)).parts.__proto__.lengthMm).toBe(2);
    expect(normalizePcbProject(out)).toBe(out);
  });
});

describe("createEmptyPcbProject", () => {
  it("gives independent projects", () => {
    const a = createEmptyPcbProject();
    const b = createEmptyPcbProject();
    a.parts.P = part();
    a.board.outlineLoops.push(square);
    a.board.stats!.width = 5;
    expect(Object.keys(b.parts)).toEqual([]);
    expect(b.board).toEqual({ outlineLoops: [], drilledHoles: [], thicknessMm: 0, stats: { width: 0, height: 0 }, sections: [] });
    expect(createDefaultPartThermal()).not.toBe(createDefaultPartThermal());
  });
});
