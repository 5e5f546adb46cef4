// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { firstRowAt, slotCount, VirtualRows } from "./VirtualRows";

afterEach(cleanup);

describe("the rendered window", () => {
  it.each([
    // scroll offset, row height, overscan, first row rendered
    [0, 28, 2, 0],
    [55, 28, 2, 0],
    [56, 28, 2, 0],
    [84, 28, 2, 1],
    [2800, 28, 2, 98],
    [2813, 28, 0, 100],
  ])("offset %i with rows of %i and %i rows of overscan starts at row %i", (offset, height, overscan, first) => {
    expect(firstRowAt(offset, height, overscan)).toBe(first);
  });

  it("holds every row a view can show part of, and the overscan on both sides", () => {
    // 600 px show 21.4 rows: 22 whole or cut, one more when the view stands between rows.
    expect(slotCount(600, 28, 2)).toBe(23 + 4);
    expect(slotCount(560, 28, 0)).toBe(21);
  });
});

describe("virtual rows", () => {
  const items = Array.from({ length: 100 }, (_, i) => `row ${i}`);
  const list = () =>
    render(
      <VirtualRows
        role="grid"
        aria-label="Rows"
        items={items}
        rowHeight={28}
        overscan={2}
        renderRow={(_index, item) => (
          <button type="button" aria-label={item}>
            {item}
          </button>
        )}
      />,
    );
  const scrollTo = (top: number) =>
    act(() => {
      const scroller = screen.getByRole("grid", { name: "Rows" });
      scroller.scrollTop = top;
      fireEvent.scroll(scroller);
    });
  const slotOf = (item: string) => screen.getByRole("button", { name: item }).parentElement!;

  it("hands the slots of rows that left at the top to the rows that enter below, in place", () => {
    list();
    // Unmeasured (jsdom lays nothing out), the list shows its first 40 rows and the overscan.
    const before = [...screen.getByRole("grid").firstElementChild!.children];
    expect(before).toHaveLength(44);
    const firstSlot = slotOf("row 0");

    scrollTo(10 * 28);
    expect(screen.queryByRole("button", { name: "row 7" })).toBeNull();
    expect(slotOf("row 44")).toBe(firstSlot);
    expect(firstSlot).toHaveAttribute("data-index", "44");
    expect(firstSlot.style.top).toBe(`${44 * 28}px`);
    // The same elements, in the same order: nothing was built, removed or moved.
    expect([...screen.getByRole("grid").firstElementChild!.children]).toEqual(before);
  });

  it("lets go of focus inside a slot handed to another row, and keeps focus on a row that stays", () => {
    list();
    const leaving = screen.getByRole("button", { name: "row 1" });
    leaving.focus();
    scrollTo(10 * 28);
    expect(document.activeElement).not.toBe(leaving);

    const staying = screen.getByRole("button", { name: "row 20" });
    staying.focus();
    scrollTo(12 * 28);
    expect(document.activeElement).toBe(staying);
  });

  it("keeps a move from row to row from the page's over and out handlers, but not a move into the list", () => {
    const over = vi.fn();
    render(
      <div onMouseOver={over} onPointerOut={over}>
        <span>outside</span>
        <VirtualRows items={items} rowHeight={28} renderRow={(_i, item) => <span>{item}</span>} />
      </div>,
    );
    fireEvent.mouseOver(screen.getByText("row 2"), { relatedTarget: screen.getByText("row 1") });
    fireEvent.pointerOut(screen.getByText("row 1"), { relatedTarget: screen.getByText("row 2") });
    expect(over).not.toHaveBeenCalled();
    fireEvent.mouseOver(screen.getByText("row 1"), { relatedTarget: screen.getByText("outside") });
    expect(over).toHaveBeenCalledTimes(1);
  });

  it("shows the last rows whole when the list shrinks under its scroll position", () => {
    const { rerender } = list();
    scrollTo(90 * 28);
    const few = items.slice(0, 10);
    rerender(<VirtualRows role="grid" aria-label="Rows" items={few} rowHeight={28} renderRow={(_i, item) => <span>{item}</span>} />);
    expect(screen.getByText("row 0")).toBeInTheDocument();
    expect(screen.getByText("row 9")).toBeInTheDocument();
  });
});
