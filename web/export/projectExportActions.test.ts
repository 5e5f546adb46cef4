import { beforeEach, describe, expect, it, vi } from "vitest";

const toastError = vi.fn();
const toastSuccess = vi.fn();
vi.mock("sonner", () => ({ toast: { error: (...a: unknown[]) => toastError(...a), success: (...a: unknown[]) => toastSuccess(...a) } }));
const getDownloadsDirectory = vi.fn();
vi.mock("@/shell/bridge", async (original) => ({
  ...(await original<typeof import("@/shell/bridge")>()),
  getDownloadsDirectory: () => getDownloadsDirectory(),
}));

import { createEmptyPcbProject } from "@/project/create";

import { showDownloadToast } from "./download";
import { createProjectExportActions, type ProjectExportActionsInput } from "./projectExportActions";
import { buildExportTestProject, TEST_TIM_MATERIAL, TEST_VIA_MATERIAL } from "./testProject";

function harness(overrides: Partial<ProjectExportActionsInput> = {}) {
  const events: string[] = [];
  const downloads: string[] = [];
  const input: ProjectExportActionsInput = {
    project: buildExportTestProject(),
    importedFileName: "board.emn",
    includeHoles: true,
    setIsProcessing: (busy) => events.push(`busy ${busy}`),
    setProgress: (p) => events.push(`progress ${p}`),
    addLog: (message, level) => events.push(`${level}: ${message}`),
    ...overrides,
  };
  const actions = createProjectExportActions(input, {
    download: (_blob, name) => {
      downloads.push(name);
      events.push(`download ${name}`);
    },
    showDownloadToast: async (title, name) => {
      events.push(`toast ${title} ${name}`);
    },
  });
  return { actions, events, downloads };
}

beforeEach(() => {
  toastError.mockReset();
  toastSuccess.mockReset();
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
      "progress 0",
      "busy false",
    ]);
  });

  it.each([
    ["handleExportIdf", "No project data available for FloTHERM export."],
    ["handleExportCleanedEcxml", "No project data available for cleaned ECXML export."],
  ] as const)("%s refuses a project without instances with one log line", async (handler, line) => {
    const { actions, events } = harness({ project: createEmptyPcbProject() });
    await actions[handler]();
    expect(events).toEqual([`error: ${line}`]);
    expect(toastError).not.toHaveBeenCalled();
  });

  it.each([
    ["handleExportEcxml", "No project data available for ECXML export."],
    ["handleExportThermalPadEcxml", "No project data available for thermal pad ECXML export."],
    ["handleExportMaterialMap", "No project data available for layer material map export."],
  ] as const)("%s refuses a missing project with one log line", async (handler, line) => {
    const { actions, events } = harness({ project: null });
    await actions[handler]({ material: TEST_VIA_MATERIAL, thicknessMm: 1, padThicknessMm: 1, pcbThicknessMm: 1 });
    expect(events).toEqual([`error: ${line}`]);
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
