// @vitest-environment jsdom
import { act, fireEvent, render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const getParts = vi.fn(async (_q?: string | null) => []);
vi.mock("./native", () => ({
  getParts: (q?: string | null) => getParts(q),
  getMaterials: async () => [],
  deletePart: vi.fn(),
  importPartRows: vi.fn(),
  upsertPart: vi.fn(),
}));
vi.mock("./LibraryToasts", () => ({ openModelPath: vi.fn(), showWrittenFileToast: vi.fn() }));
vi.mock("next/navigation", () => ({ useRouter: () => ({ push: vi.fn() }) }));

import PartLibraryPage from "./PartLibraryPage";

// The page frame's menu and status bar have their own tests; here only the page's content.
vi.mock("@/shell/AppShell", () => ({ AppShell: ({ children }: { children?: ReactNode }) => children }));


describe("Components Library search", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    getParts.mockClear();
  });

  it("sends one search 300 ms after the last keystroke, with the blanks as typed", async () => {
    render(<PartLibraryPage />);
    await act(async () => vi.advanceTimersByTime(300));
    expect(getParts.mock.calls).toEqual([[null]]);

    const box = screen.getByRole("textbox", { name: "Search parts" });
    for (const text of [" ", " r", " r1", " r10", " r100"]) {
      fireEvent.change(box, { target: { value: text } });
      await act(async () => vi.advanceTimersByTime(100));
    }
    expect(getParts).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTime(200));
    expect(getParts.mock.calls).toEqual([[null], [" r100"]]);

    fireEvent.click(screen.getByRole("button", { name: "Clear search" }));
    await act(async () => {});
    expect(getParts.mock.calls.at(-1)).toEqual([null]);
    expect(screen.queryByRole("button", { name: "Clear search" })).toBeNull();

    fireEvent.change(box, { target: { value: "  " } });
    expect(screen.queryByRole("button", { name: "Clear search" })).toBeNull();
    fireEvent.keyDown(box, { key: "Enter" });
    await act(async () => {});
    expect(getParts.mock.calls.at(-1)).toEqual(["  "]);
  });
});
