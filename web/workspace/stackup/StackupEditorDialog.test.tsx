// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import type { Stackup } from "@/workspace/stackup";

import { StackupEditorDialog } from "./StackupEditorDialog";

function Harness({ onSave, stackup = null }: { onSave: (s: Stackup, t: number) => void; stackup?: Stackup | null }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>open editor</button>
      <StackupEditorDialog open={open} onOpenChange={setOpen} stackup={stackup} thicknessHintMm={1.6} odbExplicitThicknessMm={null} onSave={onSave} />
    </>
  );
}

async function openEditor(onSave = vi.fn(), stackup: Stackup | null = null) {
  render(<Harness onSave={onSave} stackup={stackup} />);
  await userEvent.click(screen.getByText("open editor"));
  return onSave;
}

async function chooseMil() {
  await userEvent.click(screen.getByRole("combobox", { name: "Layer Thickness Unit" }));
  await userEvent.click(await screen.findByRole("option", { name: "mil" }));
}

afterEach(cleanup);

describe("StackupEditorDialog", () => {
  it("opens on the default seven layers of a 1.6 mm board and shows them in mil", async () => {
    await openEditor();
    expect(screen.getByRole("dialog")).toHaveTextContent("PCB Stackup Editor");
    expect(screen.getAllByLabelText(/^Name \d$/)).toHaveLength(7);
    expect(screen.getByLabelText("PCB Thickness")).toHaveValue("1.6000");
    await chooseMil();
    expect(screen.getByLabelText("PCB Thickness")).toHaveValue("62.9921");
    expect(screen.getByLabelText("Thickness 1")).toHaveValue("1.3780");
    expect(screen.getByRole("columnheader", { name: "Thickness (mil)" })).toBeInTheDocument();
  });

  it("stores a thickness typed in mil in millimetres, and Apply saves it with the millimetre total", async () => {
    const onSave = await openEditor();
    await chooseMil();
    const first = screen.getByLabelText("Thickness 1");
    await userEvent.clear(first);
    await userEvent.type(first, "10");
    expect(first).toHaveValue("10");
    await userEvent.click(screen.getByRole("button", { name: "Apply" }));
    const [stackup, pcb] = onSave.mock.calls[0] as [Stackup, number];
    expect(stackup.layers[0].thickness).toBeCloseTo(0.254, 12);
    expect(stackup.totalThickness).toBeCloseTo(1.6 - 0.035 + 0.254, 9);
    expect(pcb).toBeCloseTo(1.6, 12);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("a thickness typed as a non-finite number reads as 0", async () => {
    const onSave = await openEditor();
    const first = screen.getByLabelText("Thickness 1");
    await userEvent.clear(first);
    await userEvent.type(first, "1e999");
    await userEvent.click(screen.getByRole("button", { name: "Apply" }));
    expect((onSave.mock.calls[0][0] as Stackup).layers[0].thickness).toBe(0);
  });

  it("keeps one layer at least, and Cancel saves nothing", async () => {
    const onSave = await openEditor();
    for (let i = 7; i > 1; i--) await userEvent.click(screen.getByRole("button", { name: "Delete 1" }));
    expect(screen.getByRole("button", { name: "Delete 1" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Move up 1" })).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: "Add Layer" }));
    expect(screen.getByLabelText("Name 2")).toHaveValue("Layer_2");
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(onSave).not.toHaveBeenCalled();
    // Reopening drops the edits.
    await userEvent.click(screen.getByText("open editor"));
    expect(screen.getAllByLabelText(/^Name \d$/)).toHaveLength(7);
  });

  it("the unit chosen stays for the next opening", async () => {
    await openEditor();
    await chooseMil();
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await userEvent.click(screen.getByText("open editor"));
    expect(screen.getByLabelText("PCB Thickness")).toHaveValue("62.9921");
  });
});
