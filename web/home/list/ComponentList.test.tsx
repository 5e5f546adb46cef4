// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { ComponentList, type ComponentListProps } from "./ComponentList";
import { ComponentRow, GroupRow } from "./ComponentListRows";
import type { ComponentListGroupItem, ComponentListRow } from "./listModel";
import icons from "./rowIcons.module.css";

afterEach(cleanup);

const row = (refDes: string, extra: Partial<ComponentListRow> = {}): ComponentListRow => ({ refDes, partNumber: "PN-A", ...extra });

const componentRow = (r: ComponentListRow, activeOnly: boolean, selected = false) => (
  <ComponentRow row={r} selected={selected} activeOnly={activeOnly} onClick={vi.fn()} onPress={vi.fn()} onContextMenu={vi.fn()} onToggleActive={vi.fn()} onToggleVisible={vi.fn()} />
);

const groupItem = (extra: Partial<ComponentListGroupItem>): ComponentListGroupItem => ({
  type: "group",
  partNumber: "PN-A",
  count: 2,
  activeState: true,
  isExpanded: false,
  refDesList: ["R1", "R2"],
  totalPower: 0,
  visibleState: true,
  ...extra,
});

const groupRow = (item: ComponentListGroupItem) => <GroupRow item={item} onClick={vi.fn()} onPress={vi.fn()} onToggleActive={vi.fn()} onToggleVisible={vi.fn()} />;

describe("component row", () => {
  it.each([
    // active, visible, active-only mode, eye title, open eye
    [true, true, false, "Hide component", true],
    [true, false, false, "Show component", false],
    [false, true, false, "Hide component", true],
    [false, true, true, "Hidden by active-only filter", false],
    [true, "no", true, "Show component", false],
  ] as const)("active %s, visible %s, active-only %s: eye titled %s", (active, visible, activeOnly, title, open) => {
    render(componentRow(row("R1", { active, visible }), activeOnly));
    const eye = screen.getByRole("button", { name: title });
    expect(eye).toHaveClass(open ? icons.eye : icons.eyeOff);
    expect(screen.getByRole("checkbox", { name: "Active R1" })).toHaveProperty("checked", active);
  });

  it("shows the power with three decimals, emphasised only when selected and not zero", () => {
    const { rerender } = render(componentRow(row("R1", { powerDissipationW: 0.25 }), false, true));
    expect(screen.getByText("0.250")).toHaveClass("font-semibold");
    rerender(componentRow(row("R1", { powerDissipationW: 0 }), false, true));
    expect(screen.getByText("0.000")).not.toHaveClass("font-semibold");
    rerender(componentRow(row("R1"), false, true));
    expect(screen.getByText("-")).not.toHaveClass("font-semibold");
  });
});

describe("group row", () => {
  it("keeps the box's mixed state in step with the group as the row is reused", () => {
    const { rerender } = render(groupRow(groupItem({ activeState: "indeterminate" })));
    const box = screen.getByRole("checkbox", { name: "Active PN-A" }) as HTMLInputElement;
    expect(box.indeterminate).toBe(true);
    rerender(groupRow(groupItem({ partNumber: "PN-B", activeState: false })));
    const reused = screen.getByRole("checkbox", { name: "Active PN-B" }) as HTMLInputElement;
    expect(reused).toBe(box);
    expect([reused.indeterminate, reused.checked]).toEqual([false, false]);
  });

  it.each([
    [true, "Hide group", true],
    ["indeterminate", "Show group", true],
    [false, "Show group", false],
  ] as const)("visible state %s: eye titled %s", (visibleState, title, open) => {
    render(groupRow(groupItem({ visibleState })));
    expect(screen.getByRole("button", { name: title })).toHaveClass(open ? icons.eye : icons.eyeOff);
  });

  it("shows the chevron by the expansion, the full part number as tooltip, and a total only when not zero", () => {
    const { rerender } = render(groupRow(groupItem({ partNumber: "GRM188R71H104KA93D" })));
    const name = screen.getByTitle("GRM188R71H104KA93D");
    expect(name.parentElement).toHaveClass(icons.chevronRight);
    expect(name.parentElement).toHaveTextContent(/^GRM188R71H104KA93D\(2\)$/);
    rerender(groupRow(groupItem({ partNumber: "GRM188R71H104KA93D", isExpanded: true, totalPower: 1.5 })));
    expect(name.parentElement).toHaveClass(icons.chevronDown);
    expect(name.parentElement).toHaveTextContent(/^GRM188R71H104KA93D\(2\)1\.500$/);
  });
});

describe("component list", () => {
  const rows = [row("R2", { powerDissipationW: 1 }), row("R1", { powerDissipationW: 2 })];
  const list = (props: Partial<ComponentListProps> = {}) => <ComponentList components={rows} primaryRefDes="R1" selectedRefDes={["R1"]} {...props} />;

  it("lets go of focus when a sort hands the focused row's place to another row, and keeps it otherwise", () => {
    render(list());
    const region = screen.getByRole("region", { name: "Component list" });
    // Rows by part number: R1 then R2 under the open group.
    const box = within(region).getByRole("checkbox", { name: "Active R1" });
    box.focus();
    fireEvent.click(screen.getByRole("button", { name: "Sort by part number" }));
    // Descending by refDes: R2 now stands where R1 stood.
    expect(within(region).getByRole("row", { name: "R2" })).toContainElement(box);
    expect(document.activeElement).not.toBe(box);

    const groupBox = within(region).getByRole("checkbox", { name: "Active PN-A" });
    groupBox.focus();
    fireEvent.click(screen.getByRole("button", { name: "Sort by part number" }));
    expect(document.activeElement).toBe(groupBox);
  });

  // Steps: a row clicked with modifiers ("+R5" Shift, "^R4" Ctrl, "R1" plain), or "view:R5", a
  // pick in another view that makes R5 the selection.
  it.each([
    ["a second Shift+click ranges from the anchor", ["R1", "+R5", "+R3"], ["R1", "R2", "R3"]],
    ["a Ctrl+click moves the anchor", ["R2", "^R4", "+R5"], ["R4", "R5"]],
    ["a pick in another view moves the anchor", ["R1", "+R3", "view:R5", "+R4"], ["R4", "R5"]],
  ])("%s", (_case, steps, selected) => {
    const five = ["R1", "R2", "R3", "R4", "R5"].map((r) => row(r));
    let pick: (refDes: string) => void = () => {};
    let shown: string[] = [];
    function Wired() {
      const [selection, setSelection] = useState({ list: ["R1"], primary: "R1" as string | null });
      pick = (refDes) => setSelection({ list: [refDes], primary: refDes });
      shown = selection.list;
      return (
        <ComponentList
          components={five}
          selectedRefDes={selection.list}
          primaryRefDes={selection.primary}
          onSelectRefDesList={(list, primary) => setSelection({ list: [...list], primary: primary ?? null })}
        />
      );
    }
    render(<Wired />);
    for (const step of steps) {
      if (step.startsWith("view:")) act(() => pick(step.slice(5)));
      else fireEvent.click(screen.getByRole("row", { name: step.replace(/^[+^]/, "") }), { shiftKey: step[0] === "+", ctrlKey: step[0] === "^" });
    }
    expect(shown).toEqual(selected);
  });

  describe("selecting on the press", () => {
    const board = [...["R1", "R2", "R3", "R4", "R5"].map((r) => row(r)), row("Q1", { partNumber: "PN-B" }), row("Q2", { partNumber: "PN-B" })];
    const state = { selected: [] as string[], updates: 0 };
    function Wired({ start }: { start: string[] }) {
      const [selection, setSelection] = useState({ list: start, primary: (start[0] ?? null) as string | null });
      state.selected = selection.list;
      return (
        <ComponentList
          components={board}
          selectedRefDes={selection.list}
          primaryRefDes={selection.primary}
          onSelectRefDesList={(list, primary) => setSelection({ list: [...list], primary: primary ?? null })}
          onUpdateInstances={() => state.updates++}
        />
      );
    }
    const target = (name: string) => {
      const [part, refDes] = name.split(" ");
      if (part === "box") return screen.getByRole("checkbox", { name: `Active ${refDes}` });
      if (part === "eye") return within(screen.getByRole("row", { name: refDes })).getByRole("button");
      return screen.getByRole("row", { name });
    };

    // The press goes down on the target, then the release: the click of the same press (its
    // detail 1), or the row menu for the right button.
    it.each([
      ["a plain press selects the row at once", ["R1"], "R3", {}, ["R3"], ["R3"]],
      ["a Ctrl press adds the row, and its click does not take it out again", ["R1"], "R3", { ctrlKey: true }, ["R1", "R3"], ["R1", "R3"]],
      ["a Ctrl press takes a selected row out, and its click does not put it back", ["R1", "R3"], "R3", { ctrlKey: true }, ["R1"], ["R1"]],
      ["a Shift press ranges from the anchor", ["R1"], "R3", { shiftKey: true }, ["R1", "R2", "R3"], ["R1", "R2", "R3"]],
      ["a Ctrl+Shift press adds the range from the anchor", ["R5", "R1"], "R3", { shiftKey: true, ctrlKey: true }, ["R5", "R1", "R3", "R4"], ["R5", "R1", "R3", "R4"]],
      ["a press on a group selects its rows, and its click does not close it", ["R1"], "Group PN-B", {}, ["Q1", "Q2"], ["Q1", "Q2"]],
      ["a press on a row's active box selects nothing; its click ticks the box", ["R1"], "box R3", {}, ["R1"], ["R1"]],
      ["a press on a row's eye selects nothing; its click hides the row", ["R1"], "eye R3", {}, ["R1"], ["R1"]],
      ["a press on a group's box selects nothing", ["R1"], "box PN-B", {}, ["R1"], ["R1"]],
      ["the right button selects on the row menu, as before", ["R1"], "R3", { button: 2 }, ["R1"], ["R3"]],
      ["a touch selects on its click", ["R1"], "R3", { pointerType: "touch" }, ["R1"], ["R3"]],
    ] as const)("%s", (_case, start, name, init, afterPress, afterRelease) => {
      state.updates = 0;
      render(<Wired start={[...start]} />);
      const { ctrlKey = false, shiftKey = false, button = 0, pointerType = "mouse" } = init as { ctrlKey?: boolean; shiftKey?: boolean; button?: number; pointerType?: string };
      const mods = { ctrlKey, shiftKey };
      fireEvent.pointerDown(target(name), { ...mods, button, pointerType });
      expect(state.selected).toEqual(afterPress);
      if (button === 2) fireEvent.contextMenu(target(name), { ...mods, button });
      else fireEvent.click(target(name), { ...mods, button, detail: 1 });
      expect(state.selected).toEqual(afterRelease);
      expect(state.updates).toBe(name.includes(" ") && !name.startsWith("Group") ? 1 : 0);
      if (name.startsWith("Group")) expect(target(name)).toHaveAttribute("aria-expanded", "true");
    });

    it("a Ctrl double press toggles twice, as two clicks did", () => {
      render(<Wired start={["R1"]} />);
      for (const detail of [1, 2]) {
        fireEvent.pointerDown(target("R3"), { ctrlKey: true, button: 0, pointerType: "mouse" });
        fireEvent.click(target("R3"), { ctrlKey: true, button: 0, detail });
      }
      expect(state.selected).toEqual(["R1"]);
    });

    it("a click without a press selects, even after a press released elsewhere", () => {
      render(<Wired start={["R1"]} />);
      fireEvent.pointerDown(target("R3"), { button: 0, pointerType: "mouse" });
      // Released off the row: its click went to the list, not to a row. Then an assistive tool
      // clicks another row.
      fireEvent.click(target("R5"), { detail: 0 });
      expect(state.selected).toEqual(["R5"]);
    });
  });

  it.each([
    ["no rows", [], "Show filtered", false],
    ["every row hidden", [row("R1", { visible: false })], "Show filtered", false],
    ["some rows visible", [row("R1", { visible: false }), row("R2")], "Show filtered", true],
    ["every row visible", [row("R1"), row("R2")], "Hide filtered", true],
  ] as const)("header eye with %s", (_case, components, title, open) => {
    render(<ComponentList components={[...components]} />);
    const eye = screen.getByRole("button", { name: "Toggle all visibility" });
    expect(eye).toHaveAttribute("title", title);
    expect(eye.querySelector("svg")).toHaveClass(open ? "lucide-eye" : "lucide-eye-off");
  });
});
