// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import type { ComponentInstance, PartDefinition } from "@/project/types";

const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock("@/shell/toast", () => ({ toast }));
vi.mock("@/library/native", () => ({ getMaterials: vi.fn(async () => [{ id: 1, name: "FR4" }]) }));
const saveThermalModel = vi.hoisted(() => vi.fn());
vi.mock("@/shell/bridge", () => ({ saveThermalModel }));

import { PANEL_PART_FIELDS, panelLabelOf } from "./panelForm";
import { PropertyPanel, type PropertyPanelProps } from "./PropertyPanel";

const part = (partNumber: string, extra: Partial<PartDefinition> = {}): PartDefinition => ({
  partNumber,
  packageType: "pkg",
  lengthMm: 2,
  widthMm: 1.25,
  heightMm: 0.8,
  thermal: { tim: { enabled: true, thicknessMm: 0.5, materialName: "TIM-1" }, via: { enabled: false, materialName: "Via-3810" } },
  ...extra,
});
const instance = (refDes: string, partId: string, power?: number): ComponentInstance => ({
  refDes,
  partId,
  x: 1.5,
  y: 2,
  rotation: 90,
  side: "TOP",
  active: true,
  visible: true,
  ...(power === undefined ? {} : { powerDissipationW: power }),
});

function setup(overrides: Partial<PropertyPanelProps> = {}) {
  const props: PropertyPanelProps = {
    selectedInstances: [],
    primaryInstance: null,
    selectedPart: null,
    hasMultipleParts: false,
    onUpdateInstances: vi.fn(),
    onUpdatePart: vi.fn(),
    onUpdatePartThermal: vi.fn(),
    onUpdatePartLibrary: vi.fn(async () => {}),
    ...overrides,
  };
  const view = render(<PropertyPanel {...props} />);
  return { props, ...view, rerender: (next: Partial<PropertyPanelProps>) => view.rerender(<PropertyPanel {...props} {...next} />) };
}

const cap = part("pn-cap");
const three = [instance("C1", "cap", 1), instance("C2", "cap", 1), instance("C3", "cap", 2)];

// As on Home once it has painted: the Part and Thermal tabs' code has loaded.
beforeAll(async () => {
  setup({});
  await new Promise((resolve) => setTimeout(resolve, 20));
  await vi.dynamicImportSettled();
  cleanup();
});
beforeEach(() => {
  toast.success.mockReset();
  toast.error.mockReset();
});
afterEach(cleanup);

describe("PropertyPanel", () => {
  it("without a selection shows the plain header, the unmatched badge and a hint", () => {
    setup();
    expect(screen.getByRole("heading")).toHaveTextContent(/^Component Properties$/);
    expect(screen.getByTestId("match-badge")).toHaveTextContent("Unmatched");
    expect(screen.getByText("Select a component to view properties")).toBeInTheDocument();
  });

  it("a mixed selection shows an empty power marked Mixed, and typing sets every instance", async () => {
    const { props } = setup({ selectedInstances: three, primaryInstance: three[0], selectedPart: cap });
    expect(screen.getByRole("heading")).toHaveTextContent("3 Components Selected");
    const power = screen.getByLabelText("Power Dissipation (W) (Mixed)");
    expect(power).toHaveValue("");
    expect(power).toHaveAttribute("placeholder", "Mixed");
    await userEvent.type(power, "0.5");
    expect(props.onUpdateInstances).toHaveBeenLastCalledWith(["C1", "C2", "C3"], { powerDissipationW: 0.5 });
    await userEvent.clear(power);
    expect(props.onUpdateInstances).toHaveBeenLastCalledWith(["C1", "C2", "C3"], { powerDissipationW: null });
  });

  it("shows where the primary sits and sends the flags to every selected instance", async () => {
    const { props } = setup({ selectedInstances: [three[0]], primaryInstance: three[0], selectedPart: cap });
    expect(screen.getByRole("heading")).toHaveTextContent("Component Properties - C1");
    expect(screen.getByLabelText("X (mm)")).toHaveTextContent("1.500000");
    expect(screen.getByLabelText("Rotation (deg)")).toHaveTextContent("90.000");
    expect(screen.getByLabelText("Power Dissipation (W)")).toHaveValue("1");
    await userEvent.click(screen.getByLabelText("Active"));
    expect(props.onUpdateInstances).toHaveBeenLastCalledWith(["C1"], { active: false });
  });

  it.each([
    ["its own height, and clearing it gives the body its part's again", 2.65, "2.650"],
    ["the part's height as the hint when it has none of its own", undefined, ""],
  ])("shows a component's height on the Instance tab: %s", async (_name, own, shown) => {
    const c1 = { ...three[0], ...(own === undefined ? {} : { heightMm: own }) };
    const { props } = setup({ selectedInstances: [c1, three[1]], primaryInstance: c1, selectedPart: cap });
    const height = screen.getByLabelText("Height (mm)");
    expect(height).toHaveValue(shown);
    expect(height).toHaveAttribute("placeholder", "Part: 0.800");
    await userEvent.clear(height);
    if (own !== undefined) expect(props.onUpdateInstances).toHaveBeenLastCalledWith(["C1", "C2"], { heightMm: null });
    await userEvent.type(height, "1.5");
    expect(props.onUpdateInstances).toHaveBeenLastCalledWith(["C1", "C2"], { heightMm: 1.5 });
    expect(props.onUpdatePart).not.toHaveBeenCalled();
  });

  it.each([
    ["Description", "Description", "description", "Cap", "Cap", " X7R ", "X7R"],
    ["Power (W)", "Default", "defaultPowerW", 0.5, "0.5", "2", 2],
    ["Height (H)", "-", "heightMm", 0.8, "0.800", "1.25", 1.25],
    ["Rjb (K/W)", "-", "rjbKPerW", 12.5, "12.5", "-3", -3],
    ["Rjc (K/W)", "-", "rjcKPerW", 0, "0", "4e1", 40],
    ["Tj Limit (degC)", "-", "tjLimitC", 125, "125", "150", 150],
    ["Tc Limit (degC)", "-", "tcLimitC", 100, "100", " 95 ", 95],
    ["Thermal Model", "Model path", "thermalModelPath", "/m/a.xml", "/m/a.xml", " /m/b.xml", "/m/b.xml"],
  ] as const)("the Part tab shows %s (placeholder %s) from %s and sends what is typed", async (label, placeholder, key, stored, shown, typed, sent) => {
    const p = { ...cap, [key]: stored };
    const { props } = setup({ selectedInstances: [three[0]], primaryInstance: three[0], selectedPart: p });
    await userEvent.click(screen.getByRole("tab", { name: "Part" }));
    const input = screen.getByLabelText(label);
    expect(input).toHaveValue(shown);
    expect(input).toHaveAttribute("placeholder", placeholder);
    fireEvent.change(input, { target: { value: typed } });
    expect(props.onUpdatePart).toHaveBeenLastCalledWith("cap", { [key]: sent });
    expect(input).toHaveValue(typed);
  });

  it("the Part tab has a field for every part value the panel edits", async () => {
    setup({ selectedInstances: [three[0]], primaryInstance: three[0], selectedPart: cap });
    await userEvent.click(screen.getByRole("tab", { name: "Part" }));
    for (const f of PANEL_PART_FIELDS) expect(screen.getAllByLabelText(panelLabelOf(f)), f.library).toHaveLength(1);
  });

  it("a part value that does not read clears the field in the project and keeps the text", async () => {
    const { props } = setup({ selectedInstances: [three[0]], primaryInstance: three[0], selectedPart: cap });
    await userEvent.click(screen.getByRole("tab", { name: "Part" }));
    const height = screen.getByLabelText("Height (H)");
    expect(height).toHaveValue("0.800");
    await userEvent.clear(height);
    await userEvent.type(height, "1.2x");
    expect(props.onUpdatePart).toHaveBeenLastCalledWith("cap", { heightMm: null });
    expect(height).toHaveValue("1.2x");
    await userEvent.type(screen.getByLabelText("Description"), "  ");
    expect(props.onUpdatePart).toHaveBeenLastCalledWith("cap", { description: null });
  });

  it("a TIM thickness that does not read stores 1, with the rest of the side kept", async () => {
    const { props } = setup({ selectedInstances: [three[0]], primaryInstance: three[0], selectedPart: cap });
    await userEvent.click(screen.getByRole("tab", { name: "Thermal" }));
    const thickness = screen.getByLabelText("TIM Thickness (mm)");
    await userEvent.clear(thickness);
    await userEvent.type(thickness, "abc");
    expect(props.onUpdatePartThermal).toHaveBeenLastCalledWith("cap", { tim: { enabled: true, thicknessMm: 1, materialName: "TIM-1" } });
    await userEvent.click(screen.getByLabelText("Has Via"));
    expect(props.onUpdatePartThermal).toHaveBeenLastCalledWith("cap", { via: { enabled: true, materialName: "Via-3810" } });
  });

  it("instances of two parts can only be edited on the Instance tab", async () => {
    const mixed = [instance("C1", "cap"), instance("R1", "res")];
    setup({ selectedInstances: mixed, primaryInstance: mixed[0], selectedPart: cap, hasMultipleParts: true });
    await userEvent.click(screen.getByRole("tab", { name: "Part" }));
    expect(screen.getByText("Multiple parts selected")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("tab", { name: "Thermal" }));
    expect(screen.getByText("Multiple parts selected")).toBeInTheDocument();
  });

  it("writes the part back, busy meanwhile; the form keeps the typed text when the badge turns Manual", async () => {
    let finish: () => void = () => {};
    const onUpdatePartLibrary = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const { rerender } = setup({ selectedInstances: [three[0]], primaryInstance: three[0], selectedPart: cap, onUpdatePartLibrary });
    await userEvent.click(screen.getByRole("tab", { name: "Part" }));
    await userEvent.type(screen.getByLabelText("Power (W)"), "0.25");
    await userEvent.click(screen.getByRole("button", { name: "Update Part Library" }));
    expect(onUpdatePartLibrary).toHaveBeenCalledWith("cap");
    expect(screen.getByRole("button", { name: "Updating..." })).toBeDisabled();
    await act(async () => finish());
    expect(toast.success).toHaveBeenCalledWith("Library Updated", { description: "Updated part pn-cap in library." });
    rerender({ selectedPart: { ...cap, defaultPowerW: 0.3, match: { status: "manual", confidence: 100, source: "manual" } } });
    expect(screen.getByTestId("match-badge")).toHaveTextContent("Manual");
    expect(screen.getByLabelText("Power (W)")).toHaveValue("0.25");
  });

  it("a failed write-back shows the error toast and frees the button", async () => {
    const onUpdatePartLibrary = vi.fn(async () => {
      throw new Error("database is locked");
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    setup({ selectedInstances: [three[0]], primaryInstance: three[0], selectedPart: cap, onUpdatePartLibrary });
    await userEvent.click(screen.getByRole("tab", { name: "Part" }));
    await userEvent.click(screen.getByRole("button", { name: "Update Part Library" }));
    expect(toast.error).toHaveBeenCalledWith("Error", { description: "Failed to update part library." });
    expect(screen.getByRole("button", { name: "Update Part Library" })).toBeEnabled();
  });

  it("an uploaded model's stored path is recorded like a typed one, and the chooser is emptied", async () => {
    saveThermalModel.mockResolvedValueOnce("/home/u/.tobrisk/thermal-models/my_model.xml");
    const { props } = setup({ selectedInstances: [three[0]], primaryInstance: three[0], selectedPart: cap });
    await userEvent.click(screen.getByRole("tab", { name: "Part" }));
    const input = screen.getByTestId("thermal-model-input") as HTMLInputElement;
    await userEvent.upload(input, new File(["x"], "my model.xml"));
    expect(props.onUpdatePart).toHaveBeenLastCalledWith("cap", { thermalModelPath: "/home/u/.tobrisk/thermal-models/my_model.xml" });
    expect(screen.getByLabelText("Thermal Model")).toHaveValue("/home/u/.tobrisk/thermal-models/my_model.xml");
    expect(input.value).toBe("");
  });

  it("refills the form only when the primary, its part number or the selection size changes", () => {
    const { rerender } = setup({ selectedInstances: [three[0]], primaryInstance: three[0], selectedPart: cap });
    const power = screen.getByLabelText("Power Dissipation (W)");
    fireEvent.change(power, { target: { value: "7" } });
    rerender({ selectedInstances: [{ ...three[0], powerDissipationW: 9 }], primaryInstance: { ...three[0], powerDissipationW: 9 } });
    expect(screen.getByLabelText("Power Dissipation (W)")).toHaveValue("7");
    rerender({ selectedInstances: [three[2]], primaryInstance: three[2] });
    expect(within(screen.getByRole("region", { name: "Component properties" })).getByLabelText("Power Dissipation (W)")).toHaveValue("2");
  });
});
