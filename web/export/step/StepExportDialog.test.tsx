// @vitest-environment jsdom
import { cleanup, configure, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("next/navigation", () => ({ usePathname: () => "/", useRouter: () => ({ push: vi.fn() }) }));
vi.mock("@/update/backgroundUpdateCheck", () => ({ scheduleBackgroundUpdateCheck: () => () => {} }));
const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), info: vi.fn() }));
vi.mock("@/shell/toast", () => ({ toast: toasts }));

import { createEmptyPcbProject } from "@/project/create";
import { useWorkspaceStore } from "@/project/store";
import type { ComponentInstance, PcbProject } from "@/project/types";
import { AppMenubar } from "@/shell/AppMenubar";

import { useStepExport } from "./useStepExport";
import type { StepCanvasView } from "./stepExport";

function boardWithTen(): PcbProject {
  const p = createEmptyPcbProject();
  p.board.outlineLoops = [[{ x: 0, y: 0, id: 0 }, { x: 10, y: 0, id: 0 }, { x: 10, y: 10, id: 0 }]];
  p.board.thicknessMm = 1.6;
  for (let i = 1; i <= 10; i++) {
    const instance: ComponentInstance = { refDes: `R${i}`, partId: "P", x: i, y: 1, rotation: 0, side: "TOP", active: i > 2, visible: true };
    p.instances[instance.refDes] = instance;
  }
  p.metadata = { sourceFileName: "board.emn" };
  return p;
}

function HomeLike({ view }: { view: StepCanvasView }) {
  const step = useStepExport(() => {}, view);
  return (
    <>
      <AppMenubar onExportStepSolid={step.onExportStepSolid} />
      {step.dialog}
    </>
  );
}

let invoke: ReturnType<typeof vi.fn>;

beforeEach(() => {
  invoke = vi.fn(async (command: string) => (command === "fs_pick_step_save_path" ? "/tmp/step/board.step" : null));
  window.__TOBRISK_IPC__ = { invoke } as unknown as typeof window.__TOBRISK_IPC__;
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  delete window.__TOBRISK_IPC__;
  useWorkspaceStore.getState().setPcbProject(null);
  useWorkspaceStore.setState({ importedFileName: null });
  toasts.success.mockReset();
  toasts.info.mockReset();
  vi.restoreAllMocks();
});

// Menus animate in; on a loaded machine the item may still be entering when it is clicked.
const user = userEvent.setup({ pointerEventsCheck: 0 });
// Several menu and dialog round trips per test: slow under load, never a fault of the code.
const DOM_TIMEOUT = 60_000;
configure({ asyncUtilTimeout: 10_000 });

async function chooseExportStepSolid() {
  await user.click(screen.getByRole("menuitem", { name: "Tool" }));
  const item = within(await screen.findByRole("menu")).getByRole("menuitem", { name: "Export STEP Solid" });
  expect(item).not.toHaveAttribute("aria-disabled", "true");
  await user.click(item);
}

function exportCall() {
  const call = invoke.mock.calls.find(([command]) => command === "export_step_solid_from_project");
  return call?.[1] as { project: PcbProject; outputPath: string } | undefined;
}

describe("the STEP export on Home", () => {
  it("counts both choices and sends the canvas components to the native command", async () => {
    useWorkspaceStore.getState().setPcbProject(boardWithTen());
    render(<HomeLike view={{ showActiveOnly: true, viewMode: "3d", sideFilter: "all" }} />);
    await chooseExportStepSolid();
    const dialog = await screen.findByRole("dialog");
    expect(dialog).toHaveTextContent("Export STEP Solid");
    expect(dialog).toHaveTextContent("Choose which components to include in the STEP export.");
    expect(within(dialog).getByRole("radio", { name: "All components (10)" })).toBeChecked();
    await user.click(within(dialog).getByRole("radio", { name: "Current canvas visible components (8)" }));
    await user.click(within(dialog).getByRole("button", { name: "Export" }));

    await waitFor(() => expect(exportCall()).toBeDefined());
    expect(invoke).toHaveBeenCalledWith("fs_pick_step_save_path", { defaultFileName: "board.step" });
    expect(Object.keys(exportCall()!.project.instances)).toEqual(["R3", "R4", "R5", "R6", "R7", "R8", "R9", "R10"]);
    expect(exportCall()!.outputPath).toBe("/tmp/step/board.step");
    await waitFor(() => expect(toasts.success).toHaveBeenCalled());
    expect(toasts.success.mock.calls[0][0]).toBe("STEP export complete");
    expect(screen.queryByRole("dialog")).toBeNull();

    // The chosen mode stays for the next opening.
    await chooseExportStepSolid();
    expect(within(await screen.findByRole("dialog")).getByRole("radio", { name: /Current canvas/ })).toBeChecked();
  }, DOM_TIMEOUT);

  it("Cancel closes the dialog without asking for a path", async () => {
    useWorkspaceStore.getState().setPcbProject(boardWithTen());
    render(<HomeLike view={{ showActiveOnly: false, viewMode: "2d", sideFilter: "bottom" }} />);
    await chooseExportStepSolid();
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByRole("radio", { name: "Current canvas visible components (0)" })).toBeInTheDocument();
    await user.click(within(dialog).getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(invoke).not.toHaveBeenCalledWith("fs_pick_step_save_path", expect.anything());
  }, DOM_TIMEOUT);

  it("a long export shows its progress with a Cancel that stops it", async () => {
    useWorkspaceStore.getState().setPcbProject(boardWithTen());
    let stop!: (e: unknown) => void;
    invoke.mockImplementation(async (command: string) => {
      if (command === "fs_pick_step_save_path") return "/tmp/step/board.step";
      if (command === "export_step_solid_from_project") return new Promise((_, reject) => (stop = reject));
      if (command === "cancel_step_export") stop("STEP export cancelled");
      return null;
    });
    render(<HomeLike view={{ showActiveOnly: false, viewMode: "3d", sideFilter: "all" }} />);
    await chooseExportStepSolid();
    await user.click(within(await screen.findByRole("dialog")).getByRole("button", { name: "Export" }));
    const panel = await screen.findByRole("status", { name: "STEP export" }, { timeout: 10_000 });
    expect(panel).toHaveTextContent(/Exporting STEP solid\.\.\. \d+%/);
    await user.click(within(panel).getByRole("button", { name: "Cancel" }));
    const sent = exportCall() as { exportId?: string } | undefined;
    expect(invoke).toHaveBeenCalledWith("cancel_step_export", { exportId: sent?.exportId });
    await waitFor(() => expect(toasts.info).toHaveBeenCalledWith("STEP export cancelled", { description: "No file was written." }));
    await waitFor(() => expect(screen.queryByRole("status", { name: "STEP export" })).toBeNull());
    expect(toasts.success).not.toHaveBeenCalled();
    expect(toasts.error).not.toHaveBeenCalled();
  }, DOM_TIMEOUT);

  it("without a page handler the menu bar exports the store's whole project", async () => {
    useWorkspaceStore.getState().setPcbProject(boardWithTen());
    useWorkspaceStore.setState({ importedFileName: "imported.emn" });
    render(<AppMenubar />);
    await chooseExportStepSolid();
    await waitFor(() => expect(exportCall()).toBeDefined());
    expect(invoke).toHaveBeenCalledWith("fs_pick_step_save_path", { defaultFileName: "imported.step" });
    expect(Object.keys(exportCall()!.project.instances)).toHaveLength(10);
    expect(screen.queryByRole("dialog")).toBeNull();
  }, DOM_TIMEOUT);
});
