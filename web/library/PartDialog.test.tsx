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
