// @vitest-environment jsdom
import { act, cleanup, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { lazyDialog } from "./lazyDialog";

// A dialog with state of its own: a count of its openings that only a mounted dialog keeps.
function CountingDialog({ open }: { open: boolean }) {
  const [openings, setOpenings] = useState(0);
  const [wasOpen, setWasOpen] = useState(false);
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) setOpenings(openings + 1);
  }
  return open ? <div role="dialog">opened {openings}</div> : null;
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("lazyDialog", () => {
  it("loads nothing while closed, shows the dialog when opened and keeps its state across a close", async () => {
    const load = vi.fn(async () => CountingDialog);
    const Dialog = lazyDialog(load);
    const { rerender } = render(<Dialog open={false} />);
    expect(load).not.toHaveBeenCalled();
    expect(screen.queryByRole("dialog")).toBeNull();

    rerender(<Dialog open />);
    expect(await screen.findByRole("dialog")).toHaveTextContent("opened 1");
    rerender(<Dialog open={false} />);
    expect(screen.queryByRole("dialog")).toBeNull();
    rerender(<Dialog open />);
    expect(screen.getByRole("dialog")).toHaveTextContent("opened 2");
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("loads the code once the page has settled, so the first opening shows the dialog in the same render", async () => {
    vi.useFakeTimers();
    const load = vi.fn(async () => CountingDialog);
    const Dialog = lazyDialog(load);
    const { rerender } = render(<Dialog open={false} />);
    await act(async () => vi.advanceTimersByTimeAsync(999));
    expect(load).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(load).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
    rerender(<Dialog open />);
    expect(screen.getByRole("dialog")).toHaveTextContent("opened 1");
  });

  it("mounts a dialog asked to mount closed once its code is there, before any opening", async () => {
    vi.useFakeTimers();
    const mounted = vi.fn();
    function Closed({ open }: { open: boolean }) {
      mounted(open);
      return <div>{open ? "open" : "closed"}</div>;
    }
    const Dialog = lazyDialog(async () => Closed, { mountClosed: true });
    render(<Dialog open={false} />);
    await act(async () => vi.advanceTimersByTimeAsync(299));
    expect(mounted).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(screen.getByText("closed")).toBeInTheDocument();
    expect(mounted).toHaveBeenLastCalledWith(false);
  });
});
