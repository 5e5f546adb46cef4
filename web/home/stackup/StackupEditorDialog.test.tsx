// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { Profiler, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import type { Stackup } from "@/project/stackup";

import { StackupEditorDialog } from "./StackupEditorDialog";

// Plain events and label or text queries: the table is large, and jsdom is slow to walk it.
function Harness({
  onSave,
  stackup = null,
  keepMounted,
}: {
  onSave: (s: Stackup, t: number) => void;
  stackup?: Stackup | null;
  keepMounted?: boolean;
}) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>open editor</button>
      <StackupEditorDialog
        open={open}
        onOpenChange={setOpen}
        stackup={stackup}
        thicknessHintMm={1.6}
        odbExplicitThicknessMm={null}
        onSave={onSave}
        keepMounted={keepMounted}
      />
    </>
  );
}

function openEditor(onSave = vi.fn(), stackup: Stackup | null = null) {
  render(<Harness onSave={onSave} stackup={stackup} />);
  fireEvent.click(screen.getByText("open editor"));
  return onSave;
}

function chooseMil() {
  fireEvent.change(screen.getByLabelText("Layer Thickness Unit"), { target: { value: "mil" } });
}

/** Typing as the input receives it, one change event for the whole text. */
function typeInto(input: HTMLElement, text: string) {
  fireEvent.change(input, { target: { value: text } });
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const twoLayers: Stackup = {
  source: "user",
  layers: [
    { id: "a", name: "Top", type: "signal", thickness: 0.035, order: 1 },
    { id: "b", name: "Core", type: "dielectric", thickness: 1.5, order: 2 },
  ],
  totalThickness: 1.535,
  warnings: [],
};

describe("StackupEditorDialog", () => {
  it("opens on the default seven layers of a 1.6 mm board and shows them in mil", () => {
    openEditor();
    expect(screen.getByText("PCB Stackup Editor")).toBeInTheDocument();
    expect(screen.getAllByLabelText(/^Name \d$/)).toHaveLength(7);
    expect(screen.getByLabelText("PCB Thickness")).toHaveValue("1.6000");
    chooseMil();
    expect(screen.getByLabelText("PCB Thickness")).toHaveValue("62.9921");
    expect(screen.getByLabelText("Thickness 1")).toHaveValue("1.3780");
    expect(screen.getByText("Thickness (mil)")).toBeInTheDocument();
  });

  it("stores a thickness typed in mil in millimetres, and Apply saves it with the millimetre total", () => {
    const onSave = openEditor();
    chooseMil();
    const first = screen.getByLabelText("Thickness 1");
    typeInto(first, "10");
    expect(first).toHaveValue("10");
    fireEvent.click(screen.getByText("Apply"));
    const [stackup, pcb] = onSave.mock.calls[0] as [Stackup, number];
    expect(stackup.layers[0].thickness).toBeCloseTo(0.254, 12);
    expect(stackup.totalThickness).toBeCloseTo(1.6 - 0.035 + 0.254, 9);
    expect(pcb).toBeCloseTo(1.6, 12);
    expect(screen.queryByText("PCB Stackup Editor")).not.toBeInTheDocument();
  });

  it("a thickness typed as a non-finite number reads as 0", () => {
    const onSave = openEditor();
    const first = screen.getByLabelText("Thickness 1");
    typeInto(first, "1e999");
    fireEvent.click(screen.getByText("Apply"));
    expect((onSave.mock.calls[0][0] as Stackup).layers[0].thickness).toBe(0);
  });

  it("keeps one layer at least, and Cancel saves nothing", () => {
    const onSave = openEditor();
    for (let i = 7; i > 1; i--) fireEvent.click(screen.getByLabelText("Delete 1"));
    expect(screen.getByLabelText("Delete 1")).toBeDisabled();
    expect(screen.getByLabelText("Move up 1")).toBeDisabled();
    fireEvent.click(screen.getByText("Add Layer"));
    expect(screen.getByLabelText("Name 2")).toHaveValue("Layer_2");
    fireEvent.click(screen.getByText("Cancel"));
    expect(onSave).not.toHaveBeenCalled();
    // Reopening drops the edits.
    fireEvent.click(screen.getByText("open editor"));
    expect(screen.getAllByLabelText(/^Name \d$/)).toHaveLength(7);
  });

  it("the unit chosen stays for the next opening", () => {
    openEditor();
    chooseMil();
    fireEvent.click(screen.getByText("Cancel"));
    fireEvent.click(screen.getByText("open editor"));
    expect(screen.getByLabelText("PCB Thickness")).toHaveValue("62.9921");
  });

  it("opens with its rows in one commit, and refills them when the board's stack-up changes while open", () => {
    const commits: string[] = [];
    function Outer({ stackup }: { stackup: Stackup | null }) {
      return (
        <Profiler id="editor" onRender={(_id, phase) => commits.push(phase)}>
          <Harness onSave={vi.fn()} stackup={stackup} />
        </Profiler>
      );
    }
    const { rerender } = render(<Outer stackup={null} />);
    commits.length = 0;
    fireEvent.click(screen.getByText("open editor"));
    // A second commit here is the table rendered twice before the dialog first shows.
    expect(commits).toHaveLength(1);
    expect(screen.getAllByLabelText(/^Name \d$/)).toHaveLength(7);
    rerender(<Outer stackup={twoLayers} />);
    expect(screen.getAllByLabelText(/^Name \d$/)).toHaveLength(2);
    expect(screen.getByLabelText("Name 1")).toHaveValue("Top");
  });

  it("kept in the page while closed, has its rows built when it opens, and still drops a cancelled opening's edits", () => {
    vi.useFakeTimers();
    const { rerender } = render(<Harness onSave={vi.fn()} keepMounted />);
    act(() => void vi.advanceTimersByTime(0));
    // Built while closed, out of sight: an opening finds the same fields.
    expect(screen.queryByRole("dialog")).toBeNull();
    const name = screen.getByLabelText("Name 1");
    const defaultName = (name as HTMLInputElement).value;
    fireEvent.click(screen.getByText("open editor"));
    expect(screen.getByRole("dialog", { name: "PCB Stackup Editor" })).toBeInTheDocument();
    expect(screen.getByLabelText("Name 1")).toBe(name);

    // A cancelled edit is gone at a reopening at once, and while closed once the rows follow.
    typeInto(name, "Edited");
    fireEvent.click(screen.getByText("Cancel"));
    fireEvent.click(screen.getByText("open editor"));
    expect(screen.getByLabelText("Name 1")).toHaveValue(defaultName);
    typeInto(screen.getByLabelText("Name 1"), "Edited");
    fireEvent.click(screen.getByText("Cancel"));
    act(() => void vi.advanceTimersByTime(400));
    expect(screen.getByLabelText("Name 1")).toHaveValue(defaultName);

    // A new stack-up while closed: the rows follow it once it has settled.
    rerender(<Harness onSave={vi.fn()} keepMounted stackup={twoLayers} />);
    expect(screen.getAllByLabelText(/^Name \d$/)).toHaveLength(7);
    act(() => void vi.advanceTimersByTime(400));
    expect(screen.getAllByLabelText(/^Name \d$/)).toHaveLength(2);
    fireEvent.click(screen.getByText("open editor"));
    expect(screen.getByLabelText("Name 1")).toHaveValue("Top");
  });
});
