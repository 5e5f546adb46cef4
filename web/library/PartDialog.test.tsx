// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import type { PartRecordInput } from "@/project/libraryRecords";
import { partRecord } from "@/testing/hostReplies";

const upsertPart = vi.hoisted(() => vi.fn(async (_part: PartRecordInput) => {}));
vi.mock("./native", () => ({ batchGetParts: vi.fn(async () => []), upsertPart }));
vi.mock("./libraryChanges", () => ({ noteLibraryChanged: vi.fn(async () => {}) }));
vi.mock("./LibraryToasts", () => ({ openModelPath: vi.fn() }));
vi.mock("@/shell/bridge", () => ({ saveThermalModel: vi.fn() }));
// Counts the form's builds through its one material choice.
const choiceRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock("../shell/ui/choice", async (importOriginal) => {
  const real = await importOriginal<typeof import("../shell/ui/choice")>();
  return {
    Choice: (props: Parameters<typeof real.Choice>[0]) => {
      choiceRenders.count += 1;
      return <real.Choice {...props} />;
    },
  };
});

import { PartDialog } from "./PartDialog";
import type { PartForm } from "./pageModel";

function Harness({ initial }: { initial: PartForm }) {
  const [form, setForm] = useState<PartForm>(initial);
  return <PartDialog open onOpenChange={() => {}} editing form={form} setForm={(update) => setForm(update)} materials={[]} onSaved={() => {}} />;
}

afterEach(() => {
  cleanup();
  upsertPart.mockClear();
});

describe("PartDialog", () => {
  it("opens again, kept in the page, without building its form again, and shows the form it was given", () => {
    // As the page holds them: the same form, setter and materials from one opening to the next.
    const form: PartForm = { partNumber: "U7" };
    const setForm = () => {};
    const materials: never[] = [];
    const dialog = (open: boolean) => (
      <PartDialog open={open} onOpenChange={() => {}} editing={false} form={form} setForm={setForm} materials={materials} onSaved={() => {}} keepMounted />
    );
    const { rerender } = render(dialog(true));
    rerender(dialog(false));
    const before = choiceRenders.count;
    rerender(dialog(true));
    expect(choiceRenders.count).toBe(before);
    expect(screen.getByRole("dialog", { name: "Add Part" })).toBeInTheDocument();
    expect((screen.getByLabelText("Part Number *") as HTMLInputElement).value).toBe("U7");
  });

  it("shows the part's fields in their order, each under its label", () => {
    render(<Harness initial={partRecord()} />);
    const labels = [...screen.getByRole("dialog").querySelectorAll("form label")].map((l) => l.textContent);
    expect(labels).toEqual([
      "Part Number *",
      "Vendor Code",
      "Description",
      "Default Power (W)",
      "Rjb (K/W)",
      "Rjc (K/W)",
      "Tj Limit (°C)",
      "Tc Limit (°C)",
      "Package Type",
      "Height (mm)",
      "Material",
      "Thermal Model",
    ]);
    for (const label of labels.slice(0, -1)) expect(screen.getByLabelText(label!), label!).toBeInTheDocument();
  });

  it("shows stored numbers (0 empty for limits and height), and saves typed values with the keys it did not show", async () => {
    const stored = partRecord({ partNumber: "U1", power: 0, rja: 40, rjb: 0, rjc: 2.5, tjLimit: 0, height: 0, footprint: "SO8" });
    render(<Harness initial={stored} />);
    const shown = (label: string) => (screen.getByLabelText(label) as HTMLInputElement).value;
    expect(["Default Power (W)", "Rjb (K/W)", "Rjc (K/W)", "Tj Limit (°C)", "Tc Limit (°C)", "Height (mm)"].map(shown)).toEqual([
      "0",
      "0",
      "2.5",
      "",
      "",
      "",
    ]);
    expect(screen.getByLabelText("Tj Limit (°C)")).toHaveAttribute("step", "0.1");
    expect(screen.getByLabelText("Height (mm)")).toHaveAttribute("step", "any");
    fireEvent.change(screen.getByLabelText("Tc Limit (°C)"), { target: { value: "105" } });
    fireEvent.change(screen.getByLabelText("Rjc (K/W)"), { target: { value: "" } });
    fireEvent.change(screen.getByLabelText("Package Type"), { target: { value: " SOIC " } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save" })));
    expect(upsertPart).toHaveBeenCalledTimes(1);
    expect(upsertPart.mock.calls[0]![0]).toMatchObject({
      partNumber: "U1",
      power: 0,
      rja: 40,
      rjb: 0,
      tcLimit: 105,
      tjLimit: 0,
      height: 0,
      packageType: "SOIC",
      footprint: "SO8",
    });
    expect(upsertPart.mock.calls[0]![0].rjc).toBeUndefined();
  });
});
