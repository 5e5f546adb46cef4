import { describe, expect, it } from "vitest";

import {
  componentScreenBounds,
  findTopmostComponentAt,
  footprintLoopsByPart,
  labelMinDimension,
  selectInBox,
  shouldDrawLabel,
  zoomToComponentView,
} from "./footprints";
import { makeComponent } from "./testComponents";
import { boardToScreen } from "./viewTransform";

const size = { width: 600, height: 400 };
const view = { cx: 0, cy: 0, zoom: 10 };

describe("footprint loops", () => {
  it("draws a part without geometry as its length × width, length along local x, 2 mm by default", () => {
    const shapes = footprintLoopsByPart([makeComponent("R1", {}, { lengthMm: 4, widthMm: 1 }), makeComponent("R2")]);
    expect(shapes.get("R1")!.loops).toEqual([[{ x: -2, y: -0.5 }, { x: 2, y: -0.5 }, { x: 2, y: 0.5 }, { x: -2, y: 0.5 }]]);
    expect(shapes.get("R2")!.bounds).toEqual({ minX: -1, minY: -1, maxX: 1, maxY: 1 });
  });

  it("lets the first component of a part id decide", () => {
    const a = makeComponent("A", { partId: "P" }, { lengthMm: 4, widthMm: 4 });
    const b = makeComponent("B", { partId: "P" }, { lengthMm: 8, widthMm: 8 });
    expect(footprintLoopsByPart([a, b]).get("P")!.bounds.maxX).toBe(2);
  });

  it("keeps an unchanged part's shape across lists and makes an edited part's anew", () => {
    const memo = new WeakMap();
    const kept = makeComponent("R1", {}, { lengthMm: 4, widthMm: 1 });
    const edited = makeComponent("U1", {}, { lengthMm: 2, widthMm: 2 });
    const first = footprintLoopsByPart([kept, edited], memo);
    const widened = { ...edited, part: { ...edited.part, lengthMm: 6 } };
    const next = footprintLoopsByPart([{ ...kept, instance: { ...kept.instance, active: false } }, widened], memo);

    expect(next.get("R1")).toBe(first.get("R1"));
    expect(next.get("U1")!.bounds.maxX).toBe(3);
  });
});

describe("picking", () => {
  // A 4 × 1 mm part turned a quarter turn stands 1 mm wide and 4 mm tall.
  const turned = makeComponent("U1", { x: 10, y: 0, rotation: 90 }, { lengthMm: 4, widthMm: 1 });
  const offset = makeComponent("U2", { x: 0, y: 0, side: "BOTTOM" }, { geometry: [[{ x: 1, y: 0 }, { x: 3, y: 0 }, { x: 3, y: 1 }, { x: 1, y: 1 }]] });

  it.each([
    { name: "a turned part along its length", c: turned, p: [10.2, 1.8], fmt: "idf", hit: true },
    { name: "a turned part across its old length", c: turned, p: [11.8, 0.2], fmt: "idf", hit: false },
    // A bottom-side footprint is mirrored: local x 1..3 lies at board x -3..-1.
    { name: "a mirrored bottom footprint", c: offset, p: [-2, 0.5], fmt: "idf", hit: true },
    { name: "the unmirrored place of a bottom footprint", c: offset, p: [2, 0.5], fmt: "idf", hit: false },
    { name: "a mirrored bottom footprint of an ODB++ board", c: offset, p: [-2, 0.5], fmt: "odb", hit: true },
  ])("hits $name: $hit", ({ c, p, fmt, hit }) => {
    const shapes = footprintLoopsByPart([c]);
    expect(findTopmostComponentAt([c], shapes, p[0], p[1], "all", fmt) === c).toBe(hit);
  });

  it("gives the overlap to the later component and skips hidden and filtered ones", () => {
    const first = makeComponent("A");
    const second = makeComponent("B", { x: 0.5 });
    const hidden = makeComponent("C", { x: 0.5, visible: false });
    const bottom = makeComponent("D", { x: 0.5, side: "BOTTOM" });
    const all = [first, second, hidden, bottom];
    const shapes = footprintLoopsByPart(all);
    expect(findTopmostComponentAt(all, shapes, 0.2, 0, "all", "idf")).toBe(bottom);
    expect(findTopmostComponentAt(all, shapes, 0.2, 0, "top", "idf")).toBe(second);
    expect(findTopmostComponentAt(all, shapes, -0.8, 0, "bottom", "idf")).toBeNull();
  });

  it("never hits a part whose loops are all empty", () => {
    const c = makeComponent("E", {}, { geometry: [[], []] });
    const shapes = footprintLoopsByPart([c]);
    expect(findTopmostComponentAt([c], shapes, 0, 0, "all", "idf")).toBeNull();
    expect(componentScreenBounds(c, shapes.get("E")!, view, size, "idf")).toBeNull();
  });
});

describe("box selection", () => {
  // A 2 × 2 mm part at the origin covers screen 290..310 × 190..210 at zoom 10.
  const c = makeComponent("R1");
  const shapes = footprintLoopsByPart([c]);
  const centre = boardToScreen(view, size, 0, 0);

  it.each([
    { name: "left to right over half", box: [centre.x - 20, 180, centre.x, 220], taken: false },
    { name: "right to left over half", box: [centre.x, 180, centre.x - 20, 220], taken: true },
    { name: "left to right around all of it", box: [280, 180, 320, 220], taken: true },
    { name: "straight down around all of it", box: [280, 180, 280 + 40, 220], taken: true },
    { name: "right to left beside it", box: [330, 180, 315, 220], taken: false },
    { name: "right to left just touching the edge", box: [330, 180, 310, 220], taken: true },
  ])("$name: $taken", ({ box, taken }) => {
    const result = selectInBox([c], shapes, { x1: box[0], y1: box[1], x2: box[2], y2: box[3] }, view, size, "all", "idf");
    expect(result.length === 1).toBe(taken);
  });

  it("keeps list order and leaves out hidden components", () => {
    const list = [makeComponent("B", { x: 1 }), makeComponent("A"), makeComponent("H", { visible: false })];
    const s = footprintLoopsByPart(list);
    const taken = selectInBox(list, s, { x1: 0, y1: 0, x2: 600, y2: 400 }, view, size, "all", "idf");
    expect(taken.map((t) => t.instance.refDes)).toEqual(["B", "A"]);
  });
});

describe("zoom to a component and labels", () => {
  it.each([
    { name: "a 0.2 mm part counts as 1 mm and stops at 100", mm: 0.2, zoom: 100 },
    { name: "a 200 mm part stops at 5", mm: 200, zoom: 5 },
    { name: "a 10 mm part fills 30 % of the smaller side", mm: 10, zoom: 12 },
  ])("$name", ({ mm, zoom }) => {
    const c = makeComponent("U", { x: 7, y: 8 }, { lengthMm: mm, widthMm: mm });
    expect(zoomToComponentView(c, footprintLoopsByPart([c]).get("U")!, size)).toEqual({ cx: 7, cy: 8, zoom });
  });

  it.each([
    { selected: true, zoom: 3, mm: 1, drawn: false },
    { selected: true, zoom: 3.01, mm: 1, drawn: true },
    { selected: false, zoom: 7.99, mm: 0.5, drawn: false },
    { selected: false, zoom: 8, mm: 0.5, drawn: true },
    { selected: false, zoom: 5.99, mm: 10, drawn: false },
  ])("label at zoom $zoom for $mm mm, selected $selected: $drawn", ({ selected, zoom, mm, drawn }) => {
    expect(shouldDrawLabel(selected, zoom, mm)).toBe(drawn);
  });

  it("measures the smaller footprint side", () => {
    const c = makeComponent("R", {}, { lengthMm: 1, widthMm: 0.5 });
    expect(labelMinDimension(c, footprintLoopsByPart([c]).get("R")!)).toBe(0.5);
  });
});
