// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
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
// It counts its renders: each is one of the whole page, table and all.
const pageRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock("@/shell/AppShell", () => ({
  AppShell: ({ children }: { children?: ReactNode }) => {
    pageRenders.count++;
    return children;
  },
}));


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

describe("Components Library part dialog", () => {
  beforeEach(() => cleanup());
  afterEach(() => {
    cleanup();
    getParts.mockReset();
  });

  it("keeps each field's typing in that field when another is clicked, and edits a listed part", async () => {
    const { default: userEvent } = await import("@testing-library/user-event");
    const stored = { id: 1, partNumber: "C0805", vendorCode: "VC-1", description: "Cap" };
    getParts.mockImplementation(async () => [stored] as never);
    render(<PartLibraryPage />);
    const user = userEvent.setup();
    expect(await screen.findByRole("cell", { name: "C0805" }, { timeout: 2000 })).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Add New Part" }));
    await user.type(screen.getByLabelText("Vendor Code"), "VC-10");
    await user.click(screen.getByLabelText("Description"));
    await user.type(screen.getByLabelText("Description"), "Generic ceramic");
    expect(screen.getByLabelText("Vendor Code")).toHaveValue("VC-10");
    expect(screen.getByLabelText("Description")).toHaveValue("Generic ceramic");
    // The table under the dialog still shows the stored part, not the one being typed.
    expect(screen.getByRole("cell", { name: "VC-1", hidden: true })).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Cancel" }));
    await user.click(screen.getByRole("button", { name: "Edit" }));
    expect(await screen.findByRole("heading", { name: "Edit Part" })).toBeInTheDocument();
    expect(screen.getByLabelText("Part Number *")).toHaveValue("C0805");
  });

  it("opens, types in and closes the dialog without rendering the page and its table again", async () => {
    const { default: userEvent } = await import("@testing-library/user-event");
    getParts.mockImplementation(async () => [{ id: 1, partNumber: "C0805", vendorCode: "VC-1" }] as never);
    render(<PartLibraryPage />);
    const user = userEvent.setup();
    expect(await screen.findByRole("cell", { name: "C0805" }, { timeout: 2000 })).toBeInTheDocument();

    const before = pageRenders.count;
    for (const [button, heading] of [
      ["Add New Part", "Add Part"],
      ["Edit", "Edit Part"],
    ]) {
      await user.click(screen.getByRole("button", { name: button }));
      expect(await screen.findByRole("heading", { name: heading })).toBeInTheDocument();
      await user.type(screen.getByLabelText("Description"), "x");
      await user.click(screen.getByRole("button", { name: "Cancel" }));
      expect(screen.queryByRole("heading", { name: heading })).toBeNull();
    }
    expect(pageRenders.count - before).toBe(0);
    // The closed dialog stays in the page, hidden; a new part still opens on an empty form.
    expect(document.querySelector('[role="dialog"][inert]')).not.toBeNull();
    await user.click(screen.getByRole("button", { name: "Add New Part" }));
    expect(await screen.findByRole("heading", { name: "Add Part" })).toBeInTheDocument();
    expect(screen.getByLabelText("Description")).toHaveValue("");
    expect(screen.getByLabelText("Vendor Code")).toHaveValue("");
  });
});
