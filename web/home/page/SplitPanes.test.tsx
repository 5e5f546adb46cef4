// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { SplitPanes, type SplitPanesProps } from "./SplitPanes";

// jsdom lays nothing out: the split is 1004 px by 604 px and its grip 4 px thick, so the panes
// share 1000 px side by side and 600 px one above the other.
beforeEach(() => {
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
    const size = this.hasAttribute("data-split") ? { width: 1004, height: 604 } : this.getAttribute("role") === "separator" ? { width: 4, height: 4 } : { width: 0, height: 0 };
    return { x: 0, y: 0, left: 0, top: 0, right: size.width, bottom: size.height, ...size, toJSON: () => ({}) } as DOMRect;
  });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function split(props: Partial<SplitPanesProps> = {}) {
  render(
    <SplitPanes orientation="horizontal" defaultShare={30} minFirst="20" maxFirst="45" first={<p>list</p>} second={<p>views</p>} {...props} />,
  );
  const grip = screen.getByRole("separator");
  const firstShare = () => Number(screen.getByText("list").parentElement!.style.flexGrow);
  return { grip, firstShare };
}

describe("SplitPanes", () => {
  it.each([
    { name: "a drag moves the split by the pointer's share of the room", to: 400, share: 40 },
    { name: "a drag past the greatest share stops there", to: 900, share: 45 },
    { name: "a drag past the least share stops there", to: 0, share: 20 },
  ])("$name", ({ to, share }) => {
    const { grip, firstShare } = split();
    fireEvent.pointerDown(grip, { button: 0, pointerId: 1, clientX: 300 });
    expect(grip).toHaveAttribute("data-separator", "active");
    fireEvent.pointerMove(grip, { pointerId: 1, clientX: to });
    fireEvent.pointerUp(grip, { pointerId: 1, clientX: to });
    expect(firstShare()).toBeCloseTo(share);
    expect(grip).toHaveAttribute("aria-valuenow", String(share));
    expect(grip).not.toHaveAttribute("data-separator", "active");
    // The pointer moving on after the drag ended leaves the split where it is.
    fireEvent.pointerMove(grip, { pointerId: 1, clientX: 350 });
    expect(firstShare()).toBeCloseTo(share);
  });

  it("goes back to where it started on a double click", () => {
    const { grip, firstShare } = split();
    fireEvent.keyDown(grip, { key: "End" });
    fireEvent.doubleClick(grip);
    expect(firstShare()).toBe(30);
  });

  it("takes no drag from another button than the main one", () => {
    const { grip, firstShare } = split();
    fireEvent.pointerDown(grip, { button: 2, pointerId: 1, clientX: 300 });
    fireEvent.pointerMove(grip, { pointerId: 1, clientX: 400 });
    expect(firstShare()).toBe(30);
  });

  it.each([
    { key: "ArrowRight", share: 35 },
    { key: "ArrowLeft", share: 25 },
    { key: "ArrowDown", share: 30 },
    { key: "Home", share: 20 },
    { key: "End", share: 45 },
  ])("side by side, $key moves the split to $share %", ({ key, share }) => {
    const { grip, firstShare } = split();
    fireEvent.keyDown(grip, { key });
    expect(firstShare()).toBe(share);
  });

  it("one above the other, holds pixel limits in the share, the keys and the panes' least sizes", () => {
    const { grip, firstShare } = split({ orientation: "vertical", defaultShare: 68, minFirst: 30, maxFirst: undefined, minSecond: 60 });
    expect(grip).toHaveAttribute("aria-orientation", "horizontal");
    expect(grip).toHaveAttribute("aria-valuemin", "5");
    expect(grip).toHaveAttribute("aria-valuemax", "90");
    fireEvent.keyDown(grip, { key: "ArrowUp" });
    expect(firstShare()).toBe(63);
    fireEvent.keyDown(grip, { key: "End" });
    expect(firstShare()).toBeCloseTo(90);
    fireEvent.pointerDown(grip, { button: 0, pointerId: 1, clientY: 540 });
    fireEvent.pointerMove(grip, { pointerId: 1, clientY: 0 });
    expect(firstShare()).toBeCloseTo(5);
    expect(screen.getByText("list").parentElement).toHaveStyle({ minHeight: "30px" });
    expect(screen.getByText("views").parentElement).toHaveStyle({ minHeight: "60px" });
  });
});
