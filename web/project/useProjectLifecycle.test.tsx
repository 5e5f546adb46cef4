// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const saveBrevixFile = vi.fn();
const openBrevixFile = vi.fn();
vi.mock("./brevix", () => ({
  saveBrevixFile: (...a: unknown[]) => saveBrevixFile(...a),
  openBrevixFile: (...a: unknown[]) => openBrevixFile(...a),
}));
const getDbSettings = vi.fn(async (): Promise<{ activeProjectPath: string | null }> => ({ activeProjectPath: null }));
const setActiveProjectPath = vi.fn(async (p: string | null) => p);
vi.mock("@/settings/native", () => ({
  getDbSettings: () => getDbSettings(),
  setActiveProjectPath: (p: string | null) => setActiveProjectPath(p),
}));
const toastError = vi.fn();
vi.mock("@/shell/toast", () => ({ toast: { error: (...a: unknown[]) => toastError(...a), success: vi.fn() } }));

import { createEmptyPcbProject } from "./create";
import { createInitialWorkspaceFields, useWorkspaceStore } from "./store";
import { AUTOSAVE_DELAY_MS, useProjectLifecycle, type ProjectLifecycleInputs } from "./useProjectLifecycle";

function inputs(over: Partial<ProjectLifecycleInputs>): ProjectLifecycleInputs {
  return {
    isProcessing: false,
    currentSnapshotSignature: null,
    buildBrevixSnapshotInput: () => ({ project: createEmptyPcbProject() }),
    addLog: vi.fn(),
    ...over,
  };
}

const saved = (targetPath: string, signature: string) => ({ targetPath, activeProjectPath: targetPath, savedSignature: signature });

beforeEach(() => {
  vi.useFakeTimers();
  saveBrevixFile.mockReset();
  openBrevixFile.mockReset();
  toastError.mockReset();
  window.history.replaceState(null, "", "/");
  useWorkspaceStore.setState(createInitialWorkspaceFields());
});
afterEach(() => vi.useRealTimers());

describe("autosave", () => {
  it("writes a burst of edits once, 1.2 s after the last", async () => {
    saveBrevixFile.mockImplementation(async () => saved("/db/board.brevix", "s3"));
    const { rerender } = renderHook((p: ProjectLifecycleInputs) => useProjectLifecycle(p), {
      initialProps: inputs({ currentSnapshotSignature: "s1" }),
    });
    for (const sig of ["s2", "s3"]) {
      await act(async () => vi.advanceTimersByTime(500));
      rerender(inputs({ currentSnapshotSignature: sig }));
    }
    await act(async () => vi.advanceTimersByTime(AUTOSAVE_DELAY_MS - 1));
    expect(saveBrevixFile).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(1));
    expect(saveBrevixFile).toHaveBeenCalledTimes(1);
    expect(saveBrevixFile.mock.calls[0][0]).toMatchObject({ forcePickPath: false, activeProjectPath: null });
  });

  it("waits while an import runs and starts the wait when it ends", async () => {
    saveBrevixFile.mockImplementation(async () => saved("/db/a.brevix", "s1"));
    const { rerender } = renderHook((p: ProjectLifecycleInputs) => useProjectLifecycle(p), {
      initialProps: inputs({ currentSnapshotSignature: "s1", isProcessing: true }),
    });
    await act(async () => vi.advanceTimersByTime(5000));
    expect(saveBrevixFile).not.toHaveBeenCalled();
    rerender(inputs({ currentSnapshotSignature: "s1", isProcessing: false }));
    await act(async () => vi.advanceTimersByTime(AUTOSAVE_DELAY_MS));
    expect(saveBrevixFile).toHaveBeenCalledTimes(1);
  });

  it("saves an edit made while an autosave was being written when that autosave ends", async () => {
    let finish: (v: unknown) => void = () => {};
    saveBrevixFile.mockImplementationOnce(() => new Promise((r) => (finish = r)));
    saveBrevixFile.mockImplementation(async () => saved("/db/a.brevix", "s2"));
    const { rerender } = renderHook((p: ProjectLifecycleInputs) => useProjectLifecycle(p), {
      initialProps: inputs({ currentSnapshotSignature: "s1" }),
    });
    await act(async () => {}); // the settings answer arrives
    await act(async () => vi.advanceTimersByTime(AUTOSAVE_DELAY_MS));
    expect(saveBrevixFile).toHaveBeenCalledTimes(1);
    rerender(inputs({ currentSnapshotSignature: "s2" }));
    await act(async () => vi.advanceTimersByTime(AUTOSAVE_DELAY_MS));
    expect(saveBrevixFile).toHaveBeenCalledTimes(1); // still writing the first
    await act(async () => finish(saved("/db/a.brevix", "s1")));
    expect(saveBrevixFile).toHaveBeenCalledTimes(2);
    expect(saveBrevixFile.mock.calls[1][0].activeProjectPath).toBe("/db/a.brevix");
  });

  it("reports a failed autosave with a toast", async () => {
    saveBrevixFile.mockRejectedValue("Permission denied (os error 13)");
    renderHook((p: ProjectLifecycleInputs) => useProjectLifecycle(p), { initialProps: inputs({ currentSnapshotSignature: "s1" }) });
    await act(async () => {}); // the settings answer arrives
    await act(async () => vi.advanceTimersByTime(AUTOSAVE_DELAY_MS));
    expect(toastError).toHaveBeenCalledWith("Save project failed", { description: "Permission denied (os error 13)" });
  });
});

describe("saving", () => {
  it("Save As binds the page to the chosen file for later saves", async () => {
    saveBrevixFile.mockResolvedValueOnce(saved("/x/new.brevix", "s1"));
    saveBrevixFile.mockResolvedValue(saved("/x/new.brevix", "s1"));
    const { result } = renderHook((p: ProjectLifecycleInputs) => useProjectLifecycle(p), { initialProps: inputs({}) });
    await act(() => result.current.handleSaveProjectAs());
    expect(saveBrevixFile.mock.calls[0][0]).toMatchObject({ forcePickPath: true });
    await act(() => result.current.handleSaveProject());
    expect(saveBrevixFile.mock.calls[1][0]).toMatchObject({ forcePickPath: false, activeProjectPath: "/x/new.brevix" });
  });

  it("asks for a project first when there is none", async () => {
    const { result } = renderHook((p: ProjectLifecycleInputs) => useProjectLifecycle(p), {
      initialProps: inputs({ buildBrevixSnapshotInput: () => null }),
    });
    await act(() => result.current.handleSaveProject());
    expect(toastError).toHaveBeenCalledWith("No project to save", { description: "Please import IDF or ODB++ data first." });
    expect(saveBrevixFile).not.toHaveBeenCalled();
  });
});

describe("start", () => {
  it("opens the project named in the address once, not the settings' active project", async () => {
    window.history.replaceState(null, "", "/?project=%2Fboards%2Fa.brevix");
    getDbSettings.mockResolvedValue({ activeProjectPath: "/boards/other.brevix" });
    openBrevixFile.mockResolvedValue({
      snapshot: { project: createEmptyPcbProject() },
      activeProjectPath: "/boards/a.brevix",
      savedSignature: "sig",
    });
    const { rerender } = renderHook((p: ProjectLifecycleInputs) => useProjectLifecycle(p), { initialProps: inputs({}) });
    rerender(inputs({}));
    await act(async () => vi.advanceTimersByTime(0));
    expect(openBrevixFile).toHaveBeenCalledTimes(1);
    expect(openBrevixFile).toHaveBeenCalledWith("/boards/a.brevix");
  });

  it("keeps the project the store holds when the home page is shown again, instead of reading its file", async () => {
    getDbSettings.mockResolvedValue({ activeProjectPath: "/boards/a.brevix" });
    useWorkspaceStore.setState({ projectFile: { path: "/boards/a.brevix", savedSignature: "as read" } });
    saveBrevixFile.mockResolvedValue(saved("/boards/a.brevix", "edited"));
    renderHook((p: ProjectLifecycleInputs) => useProjectLifecycle(p), { initialProps: inputs({ currentSnapshotSignature: "edited" }) });
    await act(async () => {}); // the settings answer arrives
    await act(async () => vi.advanceTimersByTime(AUTOSAVE_DELAY_MS));
    expect(openBrevixFile).not.toHaveBeenCalled();
    // The edit is written to the bound file.
    expect(saveBrevixFile).toHaveBeenCalledTimes(1);
    expect(saveBrevixFile.mock.calls[0][0]).toMatchObject({ activeProjectPath: "/boards/a.brevix" });
  });

  it("opens the settings' active project on a page start with an empty store", async () => {
    getDbSettings.mockResolvedValue({ activeProjectPath: "/boards/a.brevix" });
    openBrevixFile.mockResolvedValue({ snapshot: { project: createEmptyPcbProject() }, activeProjectPath: "/boards/a.brevix", savedSignature: "sig" });
    renderHook((p: ProjectLifecycleInputs) => useProjectLifecycle(p), { initialProps: inputs({ buildBrevixSnapshotInput: () => null }) });
    await act(async () => vi.advanceTimersByTime(0));
    expect(openBrevixFile).toHaveBeenCalledWith("/boards/a.brevix");
  });
});
