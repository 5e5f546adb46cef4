// @vitest-environment jsdom
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const toastError = vi.hoisted(() => vi.fn());
vi.mock("@/shell/toast", () => ({ toast: { error: toastError, success: vi.fn() } }));
const saved = vi.hoisted(() => [] as string[]);
const savedBlobs = vi.hoisted(() => [] as Blob[]);
vi.mock("@/shell/download", async (original) => ({
  ...(await original<typeof import("@/shell/download")>()),
  downloadBlob: (blob: Blob, name: string) => {
    savedBlobs.push(blob);
    saved.push(name);
  },
  showDownloadToast: async () => {},
}));

import type { MaterialRecord } from "@/project/libraryRecords";
import { useWorkspaceStore } from "@/project/store";

import { materialNameKey, preselectExportMaterial } from "./dialogs/exportMaterials";
import { TEST_TIM_MATERIAL, TEST_VIA_MATERIAL, buildExportTestProject } from "./testProject";
import { useBuiltInMenuActions } from "./builtInMenuActions";
import { useStepExport } from "./step/useStepExport";
import { useHomeExports, type HomeExports } from "./useHomeExports";

const material = (name: string): MaterialRecord => ({ ...TEST_VIA_MATERIAL, name });

let current: HomeExports;
function Harness({ materials }: { materials: () => Promise<MaterialRecord[]> }) {
  current = useHomeExports({ addLog: () => {}, loadMaterials: materials });
  return <>{current.dialogs}</>;
}

beforeEach(() => {
  useWorkspaceStore.getState().setPcbProject(buildExportTestProject());
  useWorkspaceStore.setState({ importedFileName: "board.emn" });
  useWorkspaceStore.setState({ thickness: "1.6" });
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  saved.length = 0;
  savedBlobs.length = 0;
  toastError.mockReset();
  useWorkspaceStore.getState().setPcbProject(null);
  useWorkspaceStore.setState({ importedFileName: null });
  useWorkspaceStore.setState({ thickness: "" });
  vi.restoreAllMocks();
});

// The page's Blob (jsdom's) is read through a FileReader, as the page itself could.
const textOf = (blob: Blob) =>
  new Promise<string>((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsText(blob);
  });
const blockNames = async (blob: Blob) =>
  [...(await textOf(blob)).matchAll(/<solid3dBlock>\s*<name>([^<]*)<\/name>[\s\S]*?<size>[\s\S]*?<z>([^<]*)</g)].map(
    (m) => `${m[1]} ${m[2]}`,
  );

describe("export material pre-selection", () => {
  it.each([
    ["via", ["Copper", "VIA", "Via 38_10"], "Via 38_10"],
    ["via", ["Copper", "via-fill", " via "], " via "],
    ["via", ["Copper", "ThermalVia2"], "ThermalVia2"],
    ["pad", ["Copper", "TIM-3", "tim 3"], "TIM-3"],
    ["pad", ["Copper", "TIM5"], "Copper"],
    ["pad", [], ""],
  ] as const)("for %s among %j picks %j", (kind, names, expected) => {
    expect(preselectExportMaterial(names.map(material), kind)).toBe(expected);
  });

  it("compares names without case, blanks, underscores or hyphens", () => {
    expect(materialNameKey("  Via_38 - 10 ")).toBe("via3810");
  });
});

describe("the Home page's export entries", () => {
  it("withholds the dialog entries until a board file is imported, but keeps the Excel export", () => {
    useWorkspaceStore.setState({ importedFileName: null });
    render(<Harness materials={async () => []} />);
    expect(current.menubarProps.onExportEcxml).toBeUndefined();
    expect(current.menubarProps.onExportMaterialMap).toBeUndefined();
    expect(current.menubarProps.onExportOdb).toBeUndefined();
    expect(current.menubarProps.onExportExcel).toBeDefined();
  });

  it("opens the via dialog with the last exported thickness and the via material, and exports", async () => {
    useWorkspaceStore.getState().setUserThicknessMm(2.4);
    render(<Harness materials={async () => [material("Copper"), TEST_VIA_MATERIAL]} />);
    act(() => void current.menubarProps.onExportEcxml!());
    expect(await screen.findByText("Export Thermal Via ECXML", {}, { timeout: 5000 })).toBeInTheDocument();
    expect(screen.getByLabelText("PCB Thickness (mm)")).toHaveValue(2.4);
    await waitFor(() => expect(screen.getByRole("combobox", { name: "Material" })).toHaveTextContent("Via 38/10"), { timeout: 5000 });
    await userEvent.click(screen.getByRole("button", { name: "Export" }));
    await waitFor(() => expect(saved).toEqual(["board_thermal_via_both.ecxml"]), { timeout: 5000 });
    expect(useWorkspaceStore.getState().userThicknessMm).toBe(2.4);
  });

  it("keeps the pad dialog open on an invalid PCB thickness for the top side", async () => {
    useWorkspaceStore.setState({ thickness: "" });
    render(<Harness materials={async () => [TEST_TIM_MATERIAL]} />);
    act(() => void current.menubarProps.onExportThermalPadEcxml!());
    expect(await screen.findByText("Export Thermal Pad ECXML", {}, { timeout: 5000 })).toBeInTheDocument();
    expect(screen.getByText("Default from imported PCB: 1.6 mm")).toBeInTheDocument();
    expect(screen.getByLabelText("Pad Thickness (mm)")).toHaveValue(1);
    expect(screen.getByLabelText("PCB Thickness (mm)")).toHaveValue(1.6);
    await userEvent.clear(screen.getByLabelText("PCB Thickness (mm)"));
    await waitFor(() => expect(screen.getByRole("button", { name: "Export" })).toBeEnabled(), { timeout: 5000 });
    await userEvent.click(screen.getByRole("button", { name: "Export" }));
    expect(toastError).toHaveBeenCalledWith("Invalid PCB thickness", { description: "Top-side thermal pad export requires a positive PCB thickness in mm." });
    expect(screen.getByText("Export Thermal Pad ECXML")).toBeInTheDocument();
    expect(saved).toEqual([]);
  });

  it("disables Export with an empty library and reports a failed material query", async () => {
    render(<Harness materials={async () => []} />);
    act(() => void current.menubarProps.onExportEcxml!());
    expect(await screen.findByText("No materials are available in the material library.", {}, { timeout: 5000 })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Export" })).toBeDisabled();
    cleanup();
    render(<Harness materials={async () => Promise.reject(new Error("database is locked"))} />);
    act(() => void current.menubarProps.onExportThermalPadEcxml!());
    await waitFor(() => expect(toastError).toHaveBeenCalledWith("Unable to load materials", { description: "database is locked" }), { timeout: 5000 });
  });

  it("says in the via dialog that every footprint gets a via while no part has Has Via, and which parts once one has", async () => {
    render(<Harness materials={async () => [TEST_VIA_MATERIAL]} />);
    act(() => void current.menubarProps.onExportEcxml!());
    expect(await screen.findByText('No part has "Has Via" ticked: every active component footprint gets a thermal via.', {}, { timeout: 5000 })).toBeInTheDocument();
    cleanup();

    const project = buildExportTestProject();
    project.parts["QFN"].thermal.via.enabled = true;
    useWorkspaceStore.getState().setPcbProject(project);
    render(<Harness materials={async () => [TEST_VIA_MATERIAL]} />);
    act(() => void current.menubarProps.onExportEcxml!());
    expect(await screen.findByText('Only active components of the 1 part with "Has Via" ticked get a thermal via.', {}, { timeout: 5000 })).toBeInTheDocument();
    await waitFor(() => expect(screen.getByRole("button", { name: "Export" })).toBeEnabled(), { timeout: 5000 });
    await userEvent.click(screen.getByRole("button", { name: "Export" }));
    await waitFor(() => expect(saved).toEqual(["board_thermal_via_both.ecxml"]), { timeout: 5000 });
    expect((await blockNames(savedBlobs[0])).map((b) => b.split(" ")[0])).toEqual(["TVIA_U1", "TVIA_U2"]);
  });

  it("opens the pad dialog with an empty pad thickness once a part has Has TIM, and pads each at its part's TIM thickness", async () => {
    render(<Harness materials={async () => [TEST_TIM_MATERIAL]} />);
    act(() => void current.menubarProps.onExportThermalPadEcxml!());
    expect(await screen.findByText('No part has "Has TIM" ticked: every active component gets a thermal pad.', {}, { timeout: 5000 })).toBeInTheDocument();
    expect(screen.getByLabelText("Pad Thickness (mm)")).toHaveValue(1);
    cleanup();

    const project = buildExportTestProject();
    project.parts["RES"].thermal.tim = { enabled: true, thicknessMm: 0.25, materialName: "TIM-3" };
    useWorkspaceStore.getState().setPcbProject(project);
    render(<Harness materials={async () => [TEST_TIM_MATERIAL]} />);
    act(() => void current.menubarProps.onExportThermalPadEcxml!());
    expect(await screen.findByText('Only active components of the 1 part with "Has TIM" ticked get a thermal pad.', {}, { timeout: 5000 })).toBeInTheDocument();
    expect(screen.getByLabelText("Pad Thickness (mm)")).toHaveValue(null);
    await waitFor(() => expect(screen.getByRole("button", { name: "Export" })).toBeEnabled(), { timeout: 5000 });
    await userEvent.click(screen.getByRole("button", { name: "Export" }));
    await waitFor(() => expect(saved).toEqual(["board_thermal_pad_both.ecxml"]), { timeout: 5000 });
    expect(await blockNames(savedBlobs[0])).toEqual(["TPAD_R1 0.000250000000"]);
    expect(toastError).not.toHaveBeenCalled();
  });
});

describe("an edit of the project", () => {
  it("renders none of the page's or the menu bar's export hooks, and the next export writes the edited board", async () => {
    const renders = { home: 0, step: 0, menu: 0 };
    let builtIns: ReturnType<typeof useBuiltInMenuActions> | undefined;
    function Counted() {
      renders.home += 1;
      current = useHomeExports({ addLog: () => {}, loadMaterials: async () => [] });
      return null;
    }
    function CountedStep() {
      renders.step += 1;
      useStepExport(() => {}, { showActiveOnly: false, viewMode: "2d", sideFilter: "all" });
      return null;
    }
    function CountedMenu() {
      renders.menu += 1;
      builtIns = useBuiltInMenuActions(() => {});
      return null;
    }
    render(
      <>
        <Counted />
        <CountedStep />
        <CountedMenu />
      </>,
    );
    const before = { ...renders };
    const edited = buildExportTestProject();
    edited.instances["U2"] = { ...edited.instances["U2"], active: false };
    act(() => useWorkspaceStore.getState().setPcbProject(edited));
    expect(renders).toEqual(before);

    await act(async () => builtIns!.exportCleanedEcxml!());
    await waitFor(() => expect(saved).toEqual(["board_cleaned.ecxml"]), { timeout: 5000 });
    const names = await blockNames(savedBlobs[0]);
    expect(names.some((b) => b.startsWith("U1"))).toBe(true);
    expect(names.some((b) => b.startsWith("U2"))).toBe(false);
  });
});
