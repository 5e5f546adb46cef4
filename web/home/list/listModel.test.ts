import { describe, expect, it } from "vitest";

import {
  buildComponentRows,
  coerceFlag,
  type ComponentRowCache,
  filterAndOrderGroups,
  flattenGroups,
  formatPower,
  groupAndSortRows,
  groupRows,
  itemIndexOf,
  listedTotals,
  listedView,
  ListedViewCache,
  matchingRows,
  prepareGroups,
  sortGroupRows,
  rankTexts,
  searchHaystacks,
  isEffectivelyVisible,
  type ComponentListRow,
  type ComponentListSort,
} from "./listModel";

const row = (refDes: string, partNumber: string, extra: Partial<ComponentListRow> = {}): ComponentListRow => ({
  refDes,
  partNumber,
  active: true,
  visible: true,
  ...extra,
});

function list(rows: ComponentListRow[], opts: { sort?: ComponentListSort; activeOnly?: boolean; search?: string; expanded?: string[] } = {}) {
  const sort = opts.sort ?? { key: "partNumber", direction: "asc" };
  const activeOnly = opts.activeOnly ?? false;
  const groups = groupAndSortRows(rows, sort, activeOnly);
  const listed = filterAndOrderGroups(groups, matchingRows(rows, opts.search ?? ""), sort, activeOnly);
  return { listed, flat: flattenGroups(listed, new Set(opts.expanded ?? []), opts.search ?? "") };
}

describe("coerceFlag", () => {
  it.each([
    [true, true],
    [false, false],
    [0, false],
    [2, true],
    [" No ", false],
    ["FALSE", false],
    ["0", false],
    ["yes", true],
    ["1", true],
    ["maybe", true],
    [undefined, true],
    [null, true],
  ])("reads %j as %s", (value, expected) => {
    expect(coerceFlag(value)).toBe(expected);
  });

  it("an inactive row is not effectively visible while active-only is on", () => {
    expect(isEffectivelyVisible(row("R1", "A", { active: false }), true)).toBe(false);
    expect(isEffectivelyVisible(row("R1", "A", { active: false }), false)).toBe(true);
  });

  it("formats power with three decimals, or a dash", () => {
    expect([formatPower(0.5), formatPower(undefined), formatPower(Number.NaN)]).toEqual(["0.500", "-", "-"]);
  });
});

describe("component rows", () => {
  it("builds one row per instance and reuses the rows of instances an edit did not touch", () => {
    const thermal = { tim: { enabled: false, thicknessMm: 1, materialName: "TIM-3" }, via: { enabled: false, materialName: "Via-3810" } };
    const at = (refDes: string, partId: string) => ({ refDes, partId, x: 0, y: 0, rotation: 0, side: "TOP" as const, active: true, visible: true });
    const project = {
      parts: { a: { partNumber: "A", packageType: "p", description: "d", thermal } },
      instances: { R1: at("R1", "a"), R2: at("R2", "missing") },
      board: { outlineLoops: [], drilledHoles: [], thicknessMm: 1.6 },
      metadata: {},
    };
    const cache: ComponentRowCache = new WeakMap();
    const first = buildComponentRows(project, cache);
    expect(first).toEqual([
      { refDes: "R1", partNumber: "A", description: "d", packageType: "p", powerDissipationW: undefined, active: true, visible: true },
      { refDes: "R2", partNumber: "", description: undefined, packageType: undefined, powerDissipationW: undefined, active: true, visible: true },
    ]);
    const edited = { ...project, instances: { ...project.instances, R2: { ...project.instances.R2, powerDissipationW: 1 } } };
    const second = buildComponentRows(edited, cache);
    expect(second[0]).toBe(first[0]);
    expect(second[1]).toMatchObject({ refDes: "R2", powerDissipationW: 1 });
  });
});

describe("grouping, sorting and search", () => {
  it("ranks texts by collation and keeps a ranking that covers every text", () => {
    const ranks = rankTexts(["R2", "R10", "c1"]);
    expect([...ranks]).toEqual([["c1", 0], ["R10", 1], ["R2", 2]]);
    expect(rankTexts(["R2", "c1"], ranks)).toBe(ranks);
    expect(rankTexts(["R3"], ranks)).not.toBe(ranks);
  });

  it("puts empty and literal 'Unknown' part numbers in one group", () => {
    const { listed } = list([row("R1", ""), row("R2", "Unknown"), row("R3", "X")]);
    expect(listed.map((g) => [g.key, g.rows.map((r) => r.refDes)])).toEqual([
      ["Unknown", ["R1", "R2"]],
      ["X", ["R3"]],
    ]);
  });

  it.each<[string, ComponentListSort, ComponentListRow[], string[]]>([
    ["part number ascending, without numeric awareness", { key: "partNumber", direction: "asc" }, [row("a", "R2"), row("b", "R10")], ["R10", "R2"]],
    ["part number descending", { key: "partNumber", direction: "desc" }, [row("a", "R10"), row("b", "R2")], ["R2", "R10"]],
    ["part number ignoring case first", { key: "partNumber", direction: "asc" }, [row("a", "b"), row("b", "A"), row("c", "a")], ["a", "A", "b"]],
    [
      "total power descending",
      { key: "power", direction: "desc" },
      [row("a", "P", { powerDissipationW: 1 }), row("b", "Q", { powerDissipationW: 2 }), row("c", "P", { powerDissipationW: 0.5 })],
      ["Q", "P"],
    ],
    ["power ties by key", { key: "power", direction: "asc" }, [row("a", "Z"), row("b", "M")], ["M", "Z"]],
  ])("orders groups by %s", (_name, sort, rows, keys) => {
    expect(list(rows, { sort }).listed.map((g) => g.key)).toEqual(keys);
  });

  it.each<[string, ComponentListSort, boolean, ComponentListRow[], string[]]>([
    ["refDes without numeric awareness", { key: "partNumber", direction: "asc" }, false, [row("C9", "P"), row("C10", "P")], ["C10", "C9"]],
    ["refDes descending", { key: "partNumber", direction: "desc" }, false, [row("C1", "P"), row("C2", "P")], ["C2", "C1"]],
    [
      "power, missing as 0, ties by refDes",
      { key: "power", direction: "asc" },
      false,
      [row("R3", "P", { powerDissipationW: 2 }), row("R2", "P"), row("R1", "P", { powerDissipationW: 0 })],
      ["R1", "R2", "R3"],
    ],
    [
      "active rows first while active-only, whatever the direction",
      { key: "partNumber", direction: "desc" },
      true,
      [row("R1", "P"), row("R2", "P", { active: false }), row("R3", "P")],
      ["R3", "R1", "R2"],
    ],
  ])("orders rows within a group by %s", (_name, sort, activeOnly, rows, refDes) => {
    const { listed } = list(rows, { sort, activeOnly });
    expect(listed[0].rows.map((r) => r.refDes)).toEqual(refDes);
  });

  it("sorting the same groups again in any order gives a fresh sort's rows, in the same lists", () => {
    const rows = [
      row("R3", "P", { powerDissipationW: 2 }),
      row("R1", "P", { active: false, powerDissipationW: 2 }),
      row("R2", "P", { powerDissipationW: 0.5 }),
      row("R4", "P", { active: "no" }),
    ];
    const prepared = prepareGroups(groupRows(rows), rankTexts(rows.map((r) => r.refDes)));
    const sorts: [ComponentListSort, boolean][] = [];
    for (const key of ["partNumber", "power"] as const)
      for (const direction of ["asc", "desc"] as const) for (const activeOnly of [false, true]) sorts.push([{ key, direction }, activeOnly]);
    const first = sorts.map(([sort, activeOnly]) => sortGroupRows(prepared, sort, activeOnly)[0].rows);
    sorts.forEach(([sort, activeOnly], i) => {
      const again = sortGroupRows(prepared, sort, activeOnly)[0].rows;
      expect(again).toBe(first[i]);
      expect(again.map((r) => r.refDes)).toEqual(groupAndSortRows(rows, sort, activeOnly)[0].rows.map((r) => r.refDes));
    });
    expect(first[4].map((r) => r.refDes)).toEqual(["R4", "R2", "R1", "R3"]);
    expect(first[7].map((r) => r.refDes)).toEqual(["R3", "R2", "R1", "R4"]);
  });

  it("after an edit keeps the untouched groups and their sorted rows, and sorts as a fresh start would", () => {
    const rows = [row("R2", "P"), row("C1", "Q", { powerDissipationW: 1 }), row("R1", "P"), row("C2", "Q", { powerDissipationW: 3 })];
    const ranks = rankTexts(rows.map((r) => r.refDes));
    const sort: ComponentListSort = { key: "power", direction: "desc" };
    const before = prepareGroups(groupRows(rows), ranks);
    const sortedBefore = sortGroupRows(before, sort, false);
    // C1's power is edited: its row is replaced, every other row stays the same object.
    const edited = rows.map((r) => (r.refDes === "C1" ? { ...r, powerDissipationW: 5 } : r));
    const after = prepareGroups(groupRows(edited), ranks, before);
    expect(after[0]).toBe(before[0]);
    expect(after[1]).not.toBe(before[1]);
    const sortedAfter = sortGroupRows(after, sort, false);
    expect(sortedAfter[0].rows).toBe(sortedBefore[0].rows);
    expect(sortedAfter.map((g) => g.rows.map((r) => r.refDes))).toEqual(groupAndSortRows(edited, sort, false).map((g) => g.rows.map((r) => r.refDes)));
    expect(sortedAfter[1].rows.map((r) => r.refDes)).toEqual(["C1", "C2"]);
    // New designators rank every row again, so nothing is kept.
    const grown = [...edited, row("A1", "P")];
    expect(prepareGroups(groupRows(grown), rankTexts(grown.map((r) => r.refDes), ranks), after)[0]).not.toBe(after[0]);
  });

  it("puts fully active groups first while active-only, then partly, then none", () => {
    const rows = [row("a", "A", { active: false }), row("b", "B"), row("c", "B", { active: false }), row("d", "C")];
    expect(list(rows, { activeOnly: true }).listed.map((g) => [g.key, g.activeState])).toEqual([
      ["C", true],
      ["B", "indeterminate"],
      ["A", false],
    ]);
  });

  it("searches refDes, part number, description and package, case-insensitively and untrimmed", () => {
    const rows = [
      row("R1", "RES", { description: "Resistor" }),
      row("C1", "CAP", { packageType: "r1206" }),
      row("U1", "IC", { description: "Logic" }),
    ];
    expect(list(rows, { search: "R1" }).flat.displayedRows.map((r) => r.refDes)).toEqual(["C1", "R1"]);
    expect(list(rows, { search: "sist" }).flat.displayedRows.map((r) => r.refDes)).toEqual(["R1"]);
    expect(list(rows, { search: " logic" }).flat.displayedRows).toEqual([]);
  });

  it("a longer search narrows the previous matches to the same result as a fresh one", () => {
    const rows = [row("R1", "RES"), row("R12", "RES"), row("C1", "CAP", { description: "r12 cap" }), row("U2", "IC")];
    const haystacks = searchHaystacks(rows);
    const first = matchingRows(rows, "r1", haystacks, null);
    const narrowed = matchingRows(rows, "R12", haystacks, first);
    expect(narrowed?.indices).toEqual([1, 2]);
    expect(narrowed?.indices).toEqual(matchingRows(rows, "r12", haystacks, null)?.indices);
    // A shorter text looks at every row again.
    expect(matchingRows(rows, "r", haystacks, narrowed)?.indices).toEqual([0, 1, 2]);
    expect(matchingRows(rows, "", haystacks, narrowed)).toBeNull();
    // A text spanning two fields matches neither.
    expect(matchingRows(rows, "r1\u0001res", haystacks, null)?.indices).toEqual([]);
  });

  it("group items count, total and tri-states cover the matching rows only", () => {
    const rows = [
      row("R1", "P", { powerDissipationW: 1, visible: false }),
      row("R2", "P", { powerDissipationW: 2, active: false }),
      row("X9", "P", { powerDissipationW: 4 }),
    ];
    const [group] = list(rows, { search: "r" }).flat.items;
    expect(group).toMatchObject({ type: "group", count: 2, totalPower: 3, activeState: "indeterminate", visibleState: "indeterminate", refDesList: ["R1", "R2"] });
  });

  it("shows the rows of expanded groups only, and of every group while searching", () => {
    const rows = [row("R1", "A"), row("R2", "B")];
    const collapsed = list(rows, { expanded: ["B"] }).flat;
    expect(collapsed.items.map((i) => (i.type === "group" ? `g:${i.partNumber}:${i.isExpanded}` : i.data.refDes))).toEqual(["g:A:false", "g:B:true", "R2"]);
    expect(itemIndexOf(collapsed, rows[1])).toBe(2);
    expect(itemIndexOf(collapsed, rows[0])).toBe(-1);
    const searching = list(rows, { search: "r" }).flat;
    expect(searching.displayedRows.map((r) => r.refDes)).toEqual(["R1", "R2"]);
    // Clearing the search brings back the user's own expansion.
    expect(list(rows, { search: "", expanded: ["B"] }).flat.displayedRows.map((r) => r.refDes)).toEqual(["R2"]);
  });

  // The header's boxes count each row's own flags: an inactive row hidden only by the
  // active-only filter still counts as visible.
  it.each([
    ["every row on", [row("R1", "A"), row("R2", "B")], false, "", { allActive: true, allVisible: true, anyVisible: true }],
    ["one inactive, active-only", [row("R1", "A"), row("R2", "B", { active: false })], true, "", { allActive: false, allVisible: true, anyVisible: true }],
    ["one hidden", [row("R1", "A", { visible: "no" }), row("R2", "A")], false, "", { allActive: true, allVisible: false, anyVisible: true }],
    ["the search leaves out the inactive", [row("R1", "A"), row("C1", "A", { active: false })], false, "r", { allActive: true, allVisible: true, anyVisible: true }],
    ["nothing matches", [row("R1", "A")], false, "x", { allActive: false, allVisible: false, anyVisible: false }],
  ])("header totals: %s", (_name, rows, activeOnly, search, expected) => {
    expect(listedTotals(list(rows, { activeOnly, search }).listed)).toEqual(expected);
  });

  it("a sort flipped back hands back the view built for it; new inputs build afresh", () => {
    const rows = [row("R2", "A", { powerDissipationW: 1 }), row("R1", "A", { powerDissipationW: 2 }), row("C1", "B")];
    const prepared = prepareGroups(groupRows(rows), rankTexts(rows.map((r) => r.refDes)));
    const expanded = new Set(["A", "B"]);
    const byPart: ComponentListSort = { key: "partNumber", direction: "asc" };
    const byPower: ComponentListSort = { key: "power", direction: "desc" };
    const cache = new ListedViewCache();
    const inputs = { prepared, match: null, expanded, search: "", activeOnly: false };
    const first = cache.get({ ...inputs, sort: byPart });
    const flipped = cache.get({ ...inputs, sort: byPower });
    expect(flipped.flat.displayedRows.map((r) => r.refDes)).toEqual(["R1", "R2", "C1"]);
    expect(cache.get({ ...inputs, sort: { ...byPart } })).toBe(first);
    expect(first.flat.items).toEqual(listedView({ ...inputs, sort: byPart }).flat.items);
    // Another set of open groups is another view, even for an order seen before.
    const collapsed = cache.get({ ...inputs, expanded: new Set(["B"]), sort: byPart });
    expect(collapsed).not.toBe(first);
    expect(collapsed.flat.displayedRows.map((r) => r.refDes)).toEqual(["C1"]);
  });
});
