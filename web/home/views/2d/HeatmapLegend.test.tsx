// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { ViewerToolbar } from "../ViewerToolbar";
import { HeatmapLegend, type HeatmapLegendProps } from "./HeatmapLegend";

afterEach(cleanup);

function legend(overrides: Partial<HeatmapLegendProps> = {}) {
  const props: HeatmapLegendProps = {
    mode: "powerDensity",
    powerMin: 0,
    powerMax: 2,
    powerCount: 3,
    densityMin: 0.0123,
    densityMax: 0.05,
    densityCount: 3,
    onPowerRangeChange: vi.fn(),
    onDensityRangeChange: vi.fn(),
    ...overrides,
  };
  render(<HeatmapLegend {...props} />);
  return props;
}

describe("heat-map legend", () => {
  it("shows the density in W/cm^2 and N/A without values", () => {
    legend();
    expect(screen.getByText("Power Density (W/cm^2)")).toBeInTheDocument();
    expect(screen.getByText("1.230")).toBeInTheDocument();
    expect(screen.getByText("5.000")).toBeInTheDocument();
  });

  it("shows N/A at both ends when nothing has a value", () => {
    legend({ mode: "power", powerCount: 0 });
    expect(screen.getAllByText("N/A")).toHaveLength(2);
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("commits a typed maximum with the displayed minimum, in base units", () => {
    const props = legend();
    fireEvent.click(screen.getByText("5.000"));
    const field = screen.getByRole("textbox", { name: "Legend maximum" });
    fireEvent.change(field, { target: { value: "10" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(props.onDensityRangeChange).toHaveBeenCalledWith(0.0123, 0.1);
  });

  it.each(["1", "abc"])("restores both bounds after a maximum of '%s'", (typed) => {
    const props = legend();
    fireEvent.click(screen.getByText("5.000"));
    const field = screen.getByRole("textbox", { name: "Legend maximum" });
    fireEvent.change(field, { target: { value: typed } });
    fireEvent.blur(field);
    expect(props.onDensityRangeChange).not.toHaveBeenCalled();
    expect(screen.getByText("5.000")).toBeInTheDocument();
  });
});

describe("viewer toolbar", () => {
  it("offers the side tabs in 2D only and reports choices", () => {
    const onViewModeChange = vi.fn();
    const onSideFilterChange = vi.fn();
    const { rerender } = render(<ViewerToolbar viewMode="2d" onViewModeChange={onViewModeChange} sideFilter="top" onSideFilterChange={onSideFilterChange} />);
    const top = screen.getByRole("tab", { name: "Top" });
    expect(top).toHaveAttribute("aria-selected", "true");
    expect(top).toHaveStyle({ color: "#4285f4" });
    fireEvent.click(screen.getByRole("tab", { name: "Bottom" }));
    expect(onSideFilterChange).toHaveBeenCalledWith("bottom");
    fireEvent.click(screen.getByRole("tab", { name: "3D" }));
    expect(onViewModeChange).toHaveBeenCalledWith("3d");
    rerender(<ViewerToolbar viewMode="3d" onViewModeChange={onViewModeChange} sideFilter="top" onSideFilterChange={onSideFilterChange} />);
    expect(screen.queryByRole("tab", { name: "Top" })).toBeNull();
  });
});
