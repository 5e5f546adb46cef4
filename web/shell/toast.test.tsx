// @vitest-environment jsdom
import { act, cleanup, render, waitFor } from "@testing-library/react";
import { StrictMode, useEffect } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// A sonner that, like the real one, shows only what is published while its Toaster listens.
const sonner = vi.hoisted(() => {
  const state = { listening: 0, shown: [] as unknown[][], lost: [] as unknown[][] };
  const publish = (kind: string) => (message: unknown, options: unknown) =>
    void (state.listening > 0 ? state.shown : state.lost).push([kind, message, options]);
  const toast = { success: publish("success"), error: publish("error"), info: publish("info"), warning: publish("warning") };
  return { state, toast };
});
vi.mock("sonner", () => ({
  toast: sonner.toast,
  Toaster: function Toaster() {
    useEffect(() => {
      sonner.state.listening += 1;
      return () => void (sonner.state.listening -= 1);
    }, []);
    return <section aria-label="Notifications" />;
  },
}));

// Each case starts from a page that has raised no toast yet.
async function freshModules() {
  vi.resetModules();
  const [{ toast }, { Toaster }] = await Promise.all([import("./toast"), import("./Toaster")]);
  return { toast, Toaster };
}

beforeEach(() => {
  Object.assign(sonner.state, { listening: 0, shown: [], lost: [] });
});
afterEach(cleanup);

// The first toast loads the host's chunk, whose first load in a busy test run (its icons, the
// theme) can pass waitFor's one second.
const LOAD = { timeout: 10_000 };

describe("toast", () => {
  it("mounts nothing while no toast has been raised", async () => {
    const { Toaster } = await freshModules();
    const { container } = render(<Toaster />);
    await act(async () => new Promise((r) => setTimeout(r, 20)));
    expect(container).toBeEmptyDOMElement();
    expect(sonner.state.listening).toBe(0);
  });

  it.each([
    { when: "the host has rendered", strict: false, raiseBeforeRender: false },
    { when: "the host has not rendered yet", strict: false, raiseBeforeRender: true },
    { when: "the host has rendered, under StrictMode's double effects", strict: true, raiseBeforeRender: false },
  ])("raises toasts asked for before sonner listens once it does, in order, with their options and ids ($when)", async ({ strict, raiseBeforeRender }) => {
    const { toast, Toaster } = await freshModules();
    const host = strict ? (
      <StrictMode>
        <Toaster />
      </StrictMode>
    ) : (
      <Toaster />
    );
    const raise = () => [
      toast.success("Saved", { description: "a.brevix" }),
      toast.error("Failed"),
      toast.info("Update", { id: 7 }),
      toast.warning("Board alone", { id: "" }),
    ];
    let ids: (string | number)[] = [];
    if (raiseBeforeRender) {
      ids = raise();
      render(host);
    } else {
      render(host);
      act(() => void (ids = raise()));
    }

    // The ids are there at once; an empty id is no id, as sonner has it.
    expect(ids[2]).toBe(7);
    expect(new Set(ids).size).toBe(4);
    expect(ids.every((id) => id !== "")).toBe(true);
    await waitFor(() => expect(sonner.state.shown).toHaveLength(4), LOAD);
    expect(sonner.state.lost).toEqual([]);
    expect(sonner.state.shown).toEqual([
      ["success", "Saved", { description: "a.brevix", id: ids[0] }],
      ["error", "Failed", { duration: Number.POSITIVE_INFINITY, closeButton: true, id: ids[1] }],
      ["info", "Update", { id: 7 }],
      ["warning", "Board alone", { id: ids[3] }],
    ]);
  });

  it("raises a toast at once when sonner listens, and queues again while the host is gone", async () => {
    const { toast, Toaster } = await freshModules();
    const { unmount } = render(<Toaster />);
    act(() => void toast.info("First"));
    await waitFor(() => expect(sonner.state.shown).toHaveLength(1), LOAD);

    const id = toast.error("Second", { description: "why" });
    expect(sonner.state.shown[1]).toEqual(["error", "Second", { description: "why", duration: Number.POSITIVE_INFINITY, closeButton: true, id }]);

    unmount();
    toast.success("Third");
    expect(sonner.state.shown).toHaveLength(2);
    expect(sonner.state.lost).toEqual([]);
    render(<Toaster />);
    await waitFor(() => expect(sonner.state.shown.map(([, message]) => message)).toEqual(["First", "Second", "Third"]), LOAD);
  });

  // An error stays until closed, whatever time its caller asked for; the others keep theirs.
  it.each([
    { kind: "error", options: {}, kept: { duration: Number.POSITIVE_INFINITY, closeButton: true } },
    { kind: "error", options: { duration: 3000 }, kept: { duration: Number.POSITIVE_INFINITY, closeButton: true } },
    { kind: "success", options: {}, kept: {} },
    { kind: "info", options: { duration: 3000 }, kept: { duration: 3000 } },
    { kind: "warning", options: {}, kept: {} },
  ] as const)("gives a $kind toast raised with $options the options $kept", async ({ kind, options, kept }) => {
    const { toast, Toaster } = await freshModules();
    render(<Toaster />);
    act(() => void toast[kind]("Message", { ...options, id: "t" }));
    await waitFor(() => expect(sonner.state.shown).toHaveLength(1), LOAD);
    expect(sonner.state.shown[0]).toEqual([kind, "Message", { ...kept, id: "t" }]);
  });
});
