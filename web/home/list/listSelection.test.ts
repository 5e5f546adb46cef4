import { describe, expect, it } from "vitest";

import { followPrimaryStep } from "./followPrimary";
import { nextSort } from "./ComponentList";
import type { ComponentListRow } from "./listModel";
import {
  contextMenuTargets,
  groupClickSelection,
  menuPosition,
  rowClickSelection,
  samePartNumberSelection,
  type ListSelectionContext,
} from "./listSelection";

const rows: Record<string, ComponentListRow> = Object.fromEntries(
  [
    ["C1", "CAP"],
    ["C2", "CAP"],
    ["C3", "CAP"],
    ["R1", "RES"],
    ["R2", "RES"],
    ["U1", ""],
    ["U2", "Unknown"],
  ].map(([refDes, partNumber]) => [refDes, { refDes, partNumber }]),
);
const all = Object.values(rows);
const byRefDes = new Map(all.map((r) => [r.refDes, r]));

function ctx(selected: string[], primary: string | null, anchor: string | null, displayed = all): ListSelectionContext {
  return { selectedRows: selected.map((r) => rows[r]), primaryRefDes: primary, anchorRefDes: anchor, displayedRows: displayed };
}

describe("row clicks", () => {
  it.each<[string, ListSelectionContext, string, { shift?: boolean; ctrl?: boolean }, string[], string | null, string | null | undefined]>([
    ["a plain click selects the row alone", ctx(["C1", "R1"], "C1", "C1"), "C2", {}, ["C2"], "C2", "C2"],
    ["Shift selects the range across groups", ctx(["C2"], "C2", "C2"), "R1", { shift: true }, ["C2", "C3", "R1"], "R1", undefined],
    ["Shift upwards keeps display order", ctx(["R1"], "R1", "R1"), "C2", { shift: true }, ["C2", "C3", "R1"], "C2", undefined],
    ["Ctrl+Shift adds the range to the selection", ctx(["U1", "C2"], "C2", "C2"), "C3", { shift: true, ctrl: true }, ["U1", "C2", "C3"], "C3", undefined],
    ["Shift with the anchor not shown acts as a plain click", ctx(["C1"], "C1", "C1", [rows.R1, rows.R2]), "R2", { shift: true }, ["R2"], "R2", "R2"],
    ["Shift without an anchor acts as a plain click", ctx([], null, null), "R2", { shift: true }, ["R2"], "R2", "R2"],
    ["Ctrl appends an unselected row as primary", ctx(["C1"], "C1", "C1"), "R1", { ctrl: true }, ["C1", "R1"], "R1", "R1"],
    ["Ctrl removes a selected row, the primary stays", ctx(["C1", "R1", "R2"], "C1", "C1"), "R1", { ctrl: true }, ["C1", "R2"], "C1", undefined],
    ["Ctrl removing the primary makes the last remaining primary", ctx(["C1", "R1", "R2"], "C1", "C1"), "C1", { ctrl: true }, ["R1", "R2"], "R2", undefined],
    ["Ctrl removing the last row leaves nothing and the anchor in place", ctx(["C1"], "C1", "C1"), "C1", { ctrl: true }, [], null, undefined],
    ["Ctrl with Shift but an anchor outside the list toggles", ctx(["C1"], "C1", "gone"), "R1", { ctrl: true, shift: true }, ["C1", "R1"], "R1", "R1"],
  ])("%s", (_name, context, clicked, mods, selection, primary, anchor) => {
    const result = rowClickSelection(context, rows[clicked], { shift: mods.shift ?? false, ctrl: mods.ctrl ?? false });
    expect(result.commit).toEqual({ refDesList: selection, primaryRefDes: primary });
    expect(result.anchorRefDes).toBe(anchor);
  });
});

describe("group clicks", () => {
  const cap = [rows.C1, rows.C2, rows.C3];
  it("selects a collapsed group's rows and expands it, keeping a primary inside it", () => {
    expect(groupClickSelection(ctx(["C2"], "C2", "C2"), { key: "CAP", isExpandedByUser: false, groupRows: cap })).toEqual({
      commit: { refDesList: ["C1", "C2", "C3"], primaryRefDes: "C2" },
      anchorRefDes: "C2",
      expand: true,
    });
  });
  it("deselects an expanded, fully selected group and collapses it", () => {
    expect(groupClickSelection(ctx(["R1", "C1", "C2", "C3"], "C1", "C1"), { key: "CAP", isExpandedByUser: true, groupRows: cap })).toEqual({
      commit: { refDesList: ["R1"], primaryRefDes: "R1" },
      anchorRefDes: "R1",
      expand: false,
    });
  });
  it("an expanded group not wholly selected is selected again", () => {
    const result = groupClickSelection(ctx(["C1"], "C1", "C1"), { key: "CAP", isExpandedByUser: true, groupRows: cap });
    expect(result.expand).toBe(true);
    expect(result.commit.refDesList).toEqual(["C1", "C2", "C3"]);
  });
});

describe("row menu", () => {
  it("right-clicking an unselected row selects it alone", () => {
    expect(contextMenuTargets(ctx(["C1", "C2"], "C1", "C1"), rows.R1)).toEqual({
      targetKeys: ["R1"],
      reselect: { commit: { refDesList: ["R1"], primaryRefDes: "R1" }, anchorRefDes: "R1" },
    });
  });
  it("right-clicking a selected row targets the whole selection", () => {
    expect(contextMenuTargets(ctx(["C1", "C2"], "C1", "C1"), rows.C2)).toEqual({ targetKeys: ["C1", "C2"] });
  });
  it("Select Same PN adds the shown rows of the targets' part numbers, Unknown included", () => {
    const shown = [rows.C1, rows.C3, rows.U1, rows.U2, rows.R1];
    expect(samePartNumberSelection(ctx(["C3", "U1"], "U1", "U1", shown), ["C3", "U1"], byRefDes)).toEqual({
      commit: { refDesList: ["C3", "U1", "C1", "U2"], primaryRefDes: "U1" },
      anchorRefDes: "U1",
    });
  });
  it.each([
    [[100, 100, 1000, 800], { x: 100, y: 100 }],
    [[990, 790, 1000, 800], { x: 810, y: 590 }],
    [[50, 50, 100, 100], { x: 8, y: 8 }],
  ])("opens the menu for pointer and window %j at %j", (args, expected) => {
    expect(menuPosition(args[0], args[1], args[2], args[3])).toEqual(expected);
  });
});

describe("sorting toggles and following the primary", () => {
  it.each([
    [{ key: "partNumber", direction: "asc" }, "power", { key: "power", direction: "desc" }],
    [{ key: "power", direction: "desc" }, "power", { key: "power", direction: "asc" }],
    [{ key: "power", direction: "asc" }, "partNumber", { key: "partNumber", direction: "asc" }],
    [{ key: "partNumber", direction: "asc" }, "partNumber", { key: "partNumber", direction: "desc" }],
  ] as const)("from %j choosing %s gives %j", (current, key, expected) => {
    expect(nextSort(current, key)).toEqual(expected);
  });

  it.each([
    ["opens a collapsed group the primary moved into", { primaryGroupKey: "CAP", lastSeenKey: "RES", search: "", expanded: new Set<string>(), primaryItemIndex: -1 }, { kind: "expand", key: "CAP" }],
    ["does not reopen a group the user collapsed", { primaryGroupKey: "CAP", lastSeenKey: "CAP", search: "", expanded: new Set<string>(), primaryItemIndex: -1 }, { kind: "none" }],
    ["scrolls to a shown primary", { primaryGroupKey: "CAP", lastSeenKey: "CAP", search: "", expanded: new Set(["CAP"]), primaryItemIndex: 4 }, { kind: "scroll", index: 4 }],
    ["does not expand while searching", { primaryGroupKey: "CAP", lastSeenKey: null, search: "c", expanded: new Set<string>(), primaryItemIndex: 2 }, { kind: "scroll", index: 2 }],
  ])("%s", (_name, input, expected) => {
    expect(followPrimaryStep(input)).toEqual(expected);
  });
});
