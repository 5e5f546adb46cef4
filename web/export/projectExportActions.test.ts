import { beforeEach, describe, expect, it, vi } from "vitest";

const toastError = vi.fn();
const toastSuccess = vi.fn();
const toastWarning = vi.fn();
vi.mock("@/shell/toast", () => ({
  toast: { error: (...a: unknown[]) => toastError(...a), success: (...a: unknown[]) => toastSuccess(...a), warning: (...a: unknown[]) => toastWarning(...a) },
}));
const getDownloadsDirectory = vi.fn();
vi.mock("@/shell/bridge", async (original) => ({
  ...(await original<typeof import("@/shell/bridge")>()),
  getDownloadsDirectory: () => getDownloadsDirectory(),
}));

import { createEmptyPcbProject } from "@/project/create";

import { freeDownloadName, showDownloadToast } from "@/shell/download";
import { ACTIVATE_COMPONENTS_HINT, NO_BOARD_LOADED } from "./exportNotices";
import { createProjectExportActions, type ProjectExportActionsInput } from "./projectExportActions";
import { buildExportTestProject, TEST_TIM_MATERIAL, TEST_VIA_MATERIAL } from "./testProject";
import { runBusyNoting } from "@/testing/runBusy";

function harness(
  overrides: Partial<ProjectExportActionsInput> = {},
  freeName?: (name: string) => Promise<string>,
  stored?: (name: string) => Promise<string>,
) {
  const events: string[] = [];
  const downloads: string[] = [];
  const input: ProjectExportActionsInput = {
    project: buildExportTestProject(),
    importedFileName: "board.emn",
    runBusy: runBusyNoting((busy) => events.push(`busy ${busy}`)),
    setProgress: (p) => events.push(`progress ${p}`),
    addLog: (message, level) => events.push(`${level}: ${message}`),
    ...overrides,
  };
  const actions = createProjectExportActions(input, {
    download: (_blob, name) => {
      downloads.push(name);
      events.push(`download ${name}`);
      return stored?.(name);
    },
    showDownloadToast: async (title, name) => {
      events.push(`toast ${title} ${name}`);
    },
    freeName,
  });
  return { actions, events, downloads };
}

beforeEach(() => {
  toastError.mockReset();
  toastSuccess.mockReset();
  toastWarning.mockReset();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("project export actions", () => {
  it("exports the IDF package with its progress steps", async () => {
    const { actions, events } = harness();
    await actions.handleExportIdf();
    expect(events).toEqual([
      "busy true",
      "progress 10",
      "info: Exporting FloTHERM IDF package: board.emn",
      "progress 80",
      "download board_cleaned_idf.zip",
      "progress 100",
      "success: FloTHERM IDF package exported and downloaded (6 components).",
      "toast FloTHERM export complete board_cleaned_idf.zip",
      "busy false",
    ]);
  });

  it("names the file the host stored, and announces nothing for a file it could not store", async () => {
    const renamed = harness({}, undefined, async () => "board_short_cleaned_idf.zip");
    await renamed.actions.handleExportIdf();
    expect(renamed.events).toContain("success: FloTHERM IDF package exported and downloaded (6 components).");
    expect(renamed.events).toContain("toast FloTHERM export complete board_short_cleaned_idf.zip");

    const failed = harness({}, undefined, () => Promise.reject("/home/u/Downloads is not a folder"));
    await failed.actions.handleExportIdf();
    expect(failed.events.filter((e) => e.startsWith("success") || e.startsWith("toast"))).toEqual([]);
    expect(failed.events).toContain("error: FloTHERM export error: /home/u/Downloads is not a folder");
    expect(toastError).toHaveBeenCalledWith("FloTHERM export failed", { description: "/home/u/Downloads is not a folder" });
    expect(failed.events.at(-1)).toBe("busy false");
  });

  it("exports the layer map and resets the progress afterwards", async () => {
    const { actions, events } = harness({ importedFileName: null });
    await actions.handleExportMaterialMap();
    expect(events).toEqual([
      "busy true",
      "progress 10",
      "info: Exporting layer material map: board.rev.emn",
      "download board.rev_layer_map.zip",
      "progress 100",
      "success: Layer material map exported and downloaded: board.rev_layer_map.zip",
      "toast Layer material map export complete board.rev_layer_map.zip",
      "info: Layer material map: approximated layers: TOP, BOTTOM (the board has no ODB++ archive); INNER1 (a dielectric covers the whole board).",
      "progress 0",
      "busy false",
    ]);
    expect(toastWarning).toHaveBeenCalledWith("Layer material map: approximated layers", {
      description: "TOP, BOTTOM (the board has no ODB++ archive); INNER1 (a dielectric covers the whole board).",
    });
  });

  const outlineOnly = () => {
    const project = buildExportTestProject();
    project.instances = {};
    return project;
  };
  it.each([
    ["handleExportIdf", null, "No project data available for FloTHERM export.", "FloTHERM export failed", NO_BOARD_LOADED],
    ["handleExportIdf", createEmptyPcbProject, "No project data available for FloTHERM export.", "FloTHERM export failed", NO_BOARD_LOADED],
    ["handleExportCleanedEcxml", null, "No project data available for cleaned ECXML export.", "Cleaned ECXML export failed", NO_BOARD_LOADED],
    ["handleExportCleanedEcxml", outlineOnly, "No project data available for cleaned ECXML export.", "Cleaned ECXML export failed", "The board has no components."],
    ["handleExportEcxml", null, "No project data available for ECXML export.", "ECXML export failed", NO_BOARD_LOADED],
    ["handleExportThermalPadEcxml", null, "No project data available for thermal pad ECXML export.", "Thermal pad ECXML export failed", NO_BOARD_LOADED],
    ["handleExportMaterialMap", null, "No project data available for layer material map export.", "Layer material map export failed", NO_BOARD_LOADED],
  ] as const)("%s refuses %s with one log line and the reason in a toast", async (handler, project, line, title, reason) => {
    const { actions, events } = harness({ project: project === null ? null : project() });
    await actions[handler]({ material: TEST_VIA_MATERIAL, thicknessMm: 1, padThicknessMm: 1, pcbThicknessMm: 1 });
    expect(events).toEqual([`error: ${line}`]);
    expect(toastError).toHaveBeenCalledWith(title, { description: reason });
  });

  it.each([
    ["handleExportIdf", "board_cleaned_idf.zip"],
    ["handleExportCleanedEcxml", "board_cleaned.ecxml"],
  ] as const)("%s with no active component writes the board and warns instead of reporting success", async (handler, file) => {
    const project = buildExportTestProject();
    for (const instance of Object.values(project.instances)) instance.active = false;
    const { actions, events } = harness({ project });
    await actions[handler]();
    expect(events).toContain(`download ${file}`);
    expect(events).toContain(`info: No active component was exported: ${file} holds the board alone.`);
    expect(events.some((e) => e.startsWith("toast "))).toBe(false);
    expect(toastWarning).toHaveBeenCalledWith("No active component was exported", { description: `${file} holds the board alone. ${ACTIVATE_COMPONENTS_HINT}` });
  });

  it.each([
    ["handleExportEcxml", "both", "ECXML export", "No component is active.", undefined],
    ["handleExportThermalPadEcxml", "bottom", "Thermal pad ECXML export", "No component is active on the bottom side.", undefined],
    // Only the top-side QFN parts are ticked: the bottom side has active components, none of them ticked.
    ["handleExportEcxml", "bottom", "ECXML export", 'No component of a part with "Has Via" ticked is active on the bottom side.', "via"],
    ["handleExportThermalPadEcxml", "bottom", "Thermal pad ECXML export", 'No component of a part with "Has TIM" ticked is active on the bottom side.', "tim"],
  ] as const)("%s says that no component is active on side %s (ticked: %s)", async (handler, sideFilter, name, reason, ticked) => {
    const project = buildExportTestProject();
    if (ticked === undefined) for (const instance of Object.values(project.instances)) instance.active = false;
    else project.parts["QFN"].thermal[ticked].enabled = true;
    const { actions, events } = harness({ project });
    await actions[handler]({ sideFilter, material: TEST_VIA_MATERIAL, thicknessMm: 1, padThicknessMm: 1, pcbThicknessMm: 1 });
    expect(events).toEqual([`error: ${name} error: ${reason}`]);
    expect(toastError).toHaveBeenCalledWith(`${name} failed`, { description: `${reason} ${ACTIVATE_COMPONENTS_HINT}` });
  });

  it("names the file that was written when Downloads already holds one of that name", async () => {
    const { actions, events } = harness({}, async (name) => name.replace(".ecxml", " (1).ecxml"));
    await actions.handleExportCleanedEcxml();
    expect(events).toEqual([
      "download board_cleaned (1).ecxml",
      "success: Cleaned ECXML exported and downloaded: board_cleaned (1).ecxml",
      "toast Cleaned ECXML export complete board_cleaned (1).ecxml",
    ]);
  });

  it("exports thermal vias and cleaned ECXML without touching the progress", async () => {
    const { actions, events } = harness();
    await actions.handleExportEcxml({ sideFilter: "top", material: TEST_VIA_MATERIAL, thicknessMm: 1.6 });
    await actions.handleExportCleanedEcxml();
    expect(events).toEqual([
      "download board_thermal_via_top.ecxml",
      "success: ECXML exported and downloaded: board_thermal_via_top.ecxml",
      "toast ECXML export complete board_thermal_via_top.ecxml",
      "download board_cleaned.ecxml",
      "success: Cleaned ECXML exported and downloaded: board_cleaned.ecxml",
      "toast Cleaned ECXML export complete board_cleaned.ecxml",
    ]);
  });

  it("reports a writer failure in the log and an error toast", async () => {
    const project = buildExportTestProject();
    project.board.thicknessMm = 0;
    const { actions, events } = harness({ project });
    await actions.handleExportThermalPadEcxml({ sideFilter: "both", material: TEST_TIM_MATERIAL, padThicknessMm: 1, pcbThicknessMm: Number.NaN });
    expect(events).toEqual(["error: Thermal pad ECXML export error: Top-side thermal pad export requires a valid PCB thickness."]);
    expect(toastError).toHaveBeenCalledWith("Thermal pad ECXML export failed", { description: "Top-side thermal pad export requires a valid PCB thickness." });
    await actions.handleExportThermalPadEcxml({ sideFilter: "bottom", material: TEST_TIM_MATERIAL, padThicknessMm: Number.NaN, pcbThicknessMm: Number.NaN });
    expect(events.at(-2)).toBe("success: Thermal pad ECXML exported and downloaded: board_thermal_pad_bottom.ecxml");
  });
});

describe("free download name", () => {
  it.each([
    ["a free name", "a.ecxml", [], "a.ecxml"],
    ["a taken name", "a.ecxml", ["a.ecxml"], "a (1).ecxml"],
    ["the first counters taken", "a.b.zip", ["a.b.zip", "a.b (1).zip"], "a.b (2).zip"],
    ["a name without extension", "report", ["report"], "report (1)"],
    ["a hidden name", ".hidden", [".hidden"], ".hidden (1)"],
  ])("keeps %s free: %s", async (_name, file, taken, expected) => {
    const exists = async (path: string) => taken.some((t) => path === `/home/u/Downloads/${t}`);
    expect(await freeDownloadName(file, { downloadsFolder: async () => "/home/u/Downloads", exists })).toBe(expected);
  });

  it("keeps the name when there is no Downloads folder", async () => {
    expect(await freeDownloadName("a.zip", { downloadsFolder: async () => null, exists: async () => true })).toBe("a.zip");
  });
});

describe("download toast", () => {
  it("names the Downloads folder and offers to open it", async () => {
    getDownloadsDirectory.mockResolvedValueOnce("/home/u/Downloads");
    await showDownloadToast("Done", "a.zip");
    expect(toastSuccess).toHaveBeenCalledWith("Done", {
      description: "a.zip download started. Path: /home/u/Downloads",
      action: expect.objectContaining({ label: "Open folder" }),
    });
  });

  it.each([
    ["an empty answer", () => getDownloadsDirectory.mockResolvedValueOnce("")],
    ["a failed request", () => getDownloadsDirectory.mockRejectedValueOnce(new Error("no folder"))],
  ])("shows the plain line after %s, never an error", async (_name, arrange) => {
    arrange();
    await showDownloadToast("Done", "a.zip");
    expect(toastSuccess).toHaveBeenCalledWith("Done", { description: "a.zip download started." });
    expect(toastError).not.toHaveBeenCalled();
  });
});
