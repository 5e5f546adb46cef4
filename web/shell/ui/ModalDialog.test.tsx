// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useRef, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { ModalDialog } from "./ModalDialog";

function Harness({
  onOuterChange,
  nested = false,
  keepMounted = false,
}: {
  onOuterChange?: (open: boolean) => void;
  nested?: boolean;
  keepMounted?: boolean;
}) {
  const [open, setOpen] = useState(false);
  const [inner, setInner] = useState(nested);
  const second = useRef<HTMLInputElement>(null);
  return (
    <div>
      <button type="button" onClick={() => setOpen(true)}>
        Open
      </button>
      <ModalDialog
        open={open}
        title="Outer"
        initialFocus={nested ? undefined : second}
        keepMounted={keepMounted}
        onOpenChange={(next) => {
          onOuterChange?.(next);
          setOpen(next);
        }}
      >
        <input aria-label="first" />
        <input aria-label="second" ref={second} />
        <ModalDialog open={inner} title="Inner" onOpenChange={setInner}>
          <button type="button">Inner OK</button>
        </ModalDialog>
      </ModalDialog>
    </div>
  );
}

afterEach(cleanup);

describe("the modal dialog", () => {
  it("opens titled, focuses the control asked for, keeps Tab inside, and gives the focus back on Escape", async () => {
    const user = userEvent.setup();
    render(<Harness />);
    await user.click(screen.getByRole("button", { name: "Open" }));
    const dialog = screen.getByRole("dialog", { name: "Outer" });
    expect(dialog).toHaveAttribute("aria-modal", "true");
    expect(document.activeElement).toBe(screen.getByLabelText("second"));
    await user.tab(); // past the last control: back to the first (the corner close)
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Close" }));
    await user.tab({ shift: true });
    expect(document.activeElement).toBe(screen.getByLabelText("second"));
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Open" }));
  });

  const cancels: Array<[string, (dialog: HTMLElement) => Promise<void> | void]> = [
    ["the corner close", () => userEvent.click(screen.getByRole("button", { name: "Close" }))],
    ["a press on the backdrop", (dialog) => void fireEvent.pointerDown(dialog.previousElementSibling!, { button: 0 })],
    ["an Escape dispatched by script", (dialog) => void fireEvent.keyDown(dialog, { key: "Escape" })],
  ];
  it.each(cancels)("cancels on %s", async (_name, act) => {
    const onOuterChange = vi.fn();
    render(<Harness onOuterChange={onOuterChange} />);
    await userEvent.click(screen.getByRole("button", { name: "Open" }));
    await act(screen.getByRole("dialog", { name: "Outer" }));
    expect(onOuterChange).toHaveBeenCalledWith(false);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("closes only the topmost of two stacked dialogs on Escape, and a press inside a box closes nothing", async () => {
    const onOuterChange = vi.fn();
    render(<Harness nested onOuterChange={onOuterChange} />);
    await userEvent.click(screen.getByRole("button", { name: "Open" }));
    const inner = screen.getByRole("dialog", { name: "Inner" });
    fireEvent.pointerDown(screen.getByRole("button", { name: "Inner OK" }), { button: 0 });
    expect(screen.getByRole("dialog", { name: "Inner" })).toBeInTheDocument();
    fireEvent.keyDown(screen.getByRole("button", { name: "Inner OK" }), { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Inner" })).toBeNull();
    expect(inner.isConnected).toBe(false);
    expect(screen.getByRole("dialog", { name: "Outer" })).toBeInTheDocument();
    expect(onOuterChange).not.toHaveBeenCalled();
  });
});

describe("the page behind the modal dialog", () => {
  it("is hidden from assistive tools while a dialog shows, live regions apart, and given back as it was", async () => {
    render(
      <div>
        <div aria-hidden="true">already hidden</div>
        <div aria-live="polite">toast</div>
        <Harness />
      </div>,
    );
    await userEvent.click(screen.getByRole("button", { name: "Open" }));
    // Only the dialog's controls are reachable by role; the page's Open button is not.
    expect(screen.queryByRole("button", { name: "Open" })).toBeNull();
    expect(screen.getByText("toast")).not.toHaveAttribute("aria-hidden");
    await userEvent.keyboard("{Escape}");
    expect(screen.getByRole("button", { name: "Open" })).toBeInTheDocument();
    expect(screen.getByText("already hidden")).toHaveAttribute("aria-hidden", "true");
  });

  it("stays hidden while a stacked dialog closes, until the last one does", async () => {
    render(<Harness nested />);
    await userEvent.click(screen.getByRole("button", { name: "Open" }));
    // Both boxes stay found; the page behind them does not.
    expect(screen.getByRole("dialog", { name: "Outer" })).toBeInTheDocument();
    fireEvent.keyDown(screen.getByRole("button", { name: "Inner OK" }), { key: "Escape" });
    expect(screen.queryByRole("button", { name: "Open" })).toBeNull();
    expect(screen.getByRole("dialog", { name: "Outer" })).toBeInTheDocument();
    fireEvent.keyDown(screen.getByRole("dialog", { name: "Outer" }), { key: "Escape" });
    expect(screen.getByRole("button", { name: "Open" })).toBeInTheDocument();
  });
});

describe("a modal dialog kept in the page while closed", () => {
  it("stays hidden and inert while closed, and opens and closes as any other dialog", async () => {
    const user = userEvent.setup();
    render(<Harness keepMounted />);
    const box = () => screen.getByText("Outer").closest("[data-dialog-layer]")!;
    // Closed: in the page, laid out, but out of sight, of the keyboard and of assistive tools.
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(box()).toHaveAttribute("inert");
    expect(box()).toHaveAttribute("aria-hidden", "true");
    expect(box().previousElementSibling).toHaveAttribute("inert");
    expect(screen.getByRole("button", { name: "Open" })).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Open" }));
    expect(screen.getByRole("dialog", { name: "Outer" })).toBe(box());
    expect(box().previousElementSibling).not.toHaveAttribute("inert");
    expect(screen.queryByRole("button", { name: "Open" })).toBeNull();
    // The content takes the keyboard once its opening frame has painted, and the focus moves in.
    expect(box()).not.toHaveAttribute("inert");
    await waitFor(() => expect(box().firstElementChild).not.toHaveAttribute("inert"));
    expect(document.activeElement).toBe(screen.getByLabelText("second"));

    // Dispatched: the keyboard helper would put the focus back into the field it typed in.
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(box()).toHaveAttribute("inert");
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Open" }));
    // The page behind is given back, and a second opening moves the focus in again.
    await user.click(screen.getByRole("button", { name: "Open" }));
    await waitFor(() => expect(document.activeElement).toBe(screen.getByLabelText("second")));
  });

  it("holds the keys typed before its content takes input, and types them into the field it focuses", async () => {
    render(<Harness keepMounted />);
    const box = () => screen.getByText("Outer").closest("[data-dialog-layer]")!;
    fireEvent.click(screen.getByRole("button", { name: "Open" }));
    // The opening frame: the box holds the focus, so the keys reach neither the page nor the
    // control that opened it.
    expect(box().firstElementChild).toHaveAttribute("inert");
    expect(document.activeElement).toBe(box());
    for (const key of ["4", "2", "Shift"]) fireEvent.keyDown(box(), { key });
    await waitFor(() => expect(document.activeElement).toBe(screen.getByLabelText("second")));
    expect(screen.getByLabelText("second")).toHaveValue("42");
    expect(screen.getByLabelText("first")).toHaveValue("");
    // Escape in that frame still closes it.
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    fireEvent.click(screen.getByRole("button", { name: "Open" }));
    fireEvent.keyDown(box(), { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
