import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), info: vi.fn() }));
vi.mock("@/shell/toast", () => ({ toast: toasts }));

import { createEmptyPcbProject } from "@/project/create";
import type { ComponentInstance, PcbProject } from "@/project/types";

import {
  defaultExportStepSolid,
  countForStepExport,
  filterProjectForStepExport,
  handleExportStepSolid,
  nextStepProgress,
  stepDefaultFileName,
  stepOutputFolder,
  type StepCanvasView,
  type StepExportDeps,
} from "./stepExport";
import { runBusyNoting } from "@/testing/runBusy";

function instance(refDes: string, side: string, active = true, visible = true): ComponentInstance {
  return { refDes, partId: "P", x: 0, y: 0, rotation: 0, side: side as ComponentInstance["side"], active, visible };
}

function project(instances: ComponentInstance[], sourceFileName?: string): PcbProject {
  const p = createEmptyPcbProject();
  for (const i of instances) p.instances[i.refDes] = i;
  p.metadata = { sourceFileName };
  return p;
}

const all3d: StepCanvasView = { showActiveOnly: false, viewMode: "3d", sideFilter: "all" };

describe("filterProjectForStepExport", () => {
  const mixed = project([
    instance("A", "TOP"),
    instance("B", "Top", false),
    instance("C", "BOTTOM"),
    instance("D", "BOT", true, false),
    instance("E", "TOP", false, false),
  ]);
  it.each([
    { name: "all keeps inactive ones", mode: "all" as const, view: { ...all3d, showActiveOnly: true }, kept: "ABCDE" },
    { name: "3D ignores visibility and side", mode: "canvas" as const, view: { ...all3d, sideFilter: "top" as const }, kept: "ABCDE" },
    { name: "active only drops inactive", mode: "canvas" as const, view: { ...all3d, showActiveOnly: true }, kept: "ACD" },
    { name: "2D drops hidden ones", mode: "canvas" as const, view: { ...all3d, viewMode: "2d" as const }, kept: "ABC" },
    { name: "2D bottom keeps BOTTOM and BOT", mode: "canvas" as const, view: { showActiveOnly: false, viewMode: "2d" as const, sideFilter: "bottom" as const }, kept: "C" },
    { name: "2D top keeps any-case top", mode: "canvas" as const, view: { showActiveOnly: false, viewMode: "2d" as const, sideFilter: "top" as const }, kept: "AB" },
  ])("$name", ({ mode, view, kept }) => {
    const filtered = filterProjectForStepExport(mode, mixed, view);
    expect(Object.keys(filtered.instances).join("")).toBe(kept);
    if (mode === "all") expect(filtered).toBe(mixed);
    // The dialog's count for the canvas choice is the canvas export's size.
    if (mode === "canvas") expect(countForStepExport(mixed, view)).toEqual({ all: 5, canvas: kept.length });
  });
});

describe("helpers", () => {
  it("estimates progress quickly at first and slowly up to 92", () => {
    const seen = [5];
    while (seen.length < 24) seen.push(nextStepProgress(seen[seen.length - 1]));
    expect(seen.slice(0, 15)).toEqual([5, 20, 32, 42, 51, 58, 64, 69, 73, 76, 78, 80, 82, 83, 84]);
    expect(seen.indexOf(92)).toBe(22);
    expect(seen[23]).toBe(92);
  });

  it.each([
    ["board.emn", undefined, "board.step"],
    [null, "lib/src.rev2.emn", "lib/src.rev2.step"],
    [null, undefined, "project.step"],
    ["", "x.emn", "x.step"],
  ])("names %s / %s as %s", (imported, source, name) => {
    expect(stepDefaultFileName(imported, project([], source))).toBe(name);
  });

  it.each([
    ["/home/u/out.step", "/home/u"],
    ["C:\\boards\\x.step", "C:\\boards"],
    ["out.step", null],
    ["/out.step", null],
    ["/home/u/dir/", "/home/u"],
  ])("the folder of %s is %s", (path, folder) => {
    expect(stepOutputFolder(path)).toBe(folder);
  });
});

describe("the export flow", () => {
  let progress: number[];
  let busy: boolean[];
  let logs: [string, string | undefined][];

  function deps(over: Partial<StepExportDeps> = {}): StepExportDeps {
    return {
      getProject: () => project([instance("R1", "TOP"), instance("R2", "BOTTOM", false)], "b.emn"),
      getImportedFileName: () => null,
      runBusy: runBusyNoting((b) => busy.push(b)),
      setProgress: (p) => progress.push(p),
      addLog: (m, l) => logs.push([m, l]),
      pickPath: vi.fn(async () => "/tmp/out/b.step"),
      exportProject: vi.fn(async () => null),
      openFolder: vi.fn(async () => null),
      ...over,
    };
  }

  beforeEach(() => {
    vi.useFakeTimers();
    progress = [];
    busy = [];
    logs = [];
    toasts.success.mockReset();
    toasts.error.mockReset();
    toasts.info.mockReset();
  });
  afterEach(() => vi.useRealTimers());

  it("sends the chosen components, logs, toasts with Open folder and resets the bar", async () => {
    const d = deps();
    const done = handleExportStepSolid("canvas", { ...all3d, showActiveOnly: true }, d);
    await vi.advanceTimersByTimeAsync(0);
    await done;
    expect(d.pickPath).toHaveBeenCalledWith("b.step");
    const sent = vi.mocked(d.exportProject!).mock.calls[0];
    expect(Object.keys((sent[0] as PcbProject).instances)).toEqual(["R1"]);
    expect(sent[1]).toBe("/tmp/out/b.step");
    expect(logs).toEqual([
      ["[STEP] Generating STEP solid model (1 components, mode=canvas)...", "info"],
      ["[STEP] STEP solid exported: /tmp/out/b.step", "success"],
    ]);
    const [title, options] = toasts.success.mock.calls[0];
    expect(title).toBe("STEP export complete");
    expect(options.description).toBe("/tmp/out/b.step");
    options.action.onClick();
    expect(d.openFolder).toHaveBeenCalledWith("/tmp/out");
    expect(progress).toEqual([5, 100]);
    await vi.advanceTimersByTimeAsync(180);
    expect(busy).toEqual([true, false]);
    expect(progress).toEqual([5, 100, 0]);
  });

  it("ticks while the command runs and stops where it was on a failure", async () => {
    let fail!: (e: unknown) => void;
    const d = deps({ exportProject: () => new Promise((_, reject) => (fail = reject)), pickPath: async () => "out.step" });
    vi.spyOn(console, "error").mockImplementation(() => {});
    const done = handleExportStepSolid("all", all3d, d);
    await vi.advanceTimersByTimeAsync(220 * 3);
    expect(progress).toEqual([5, 20, 32, 42]);
    fail("Board outline is empty");
    await done;
    await vi.advanceTimersByTimeAsync(1000);
    expect(progress).toEqual([5, 20, 32, 42, 0]);
    expect(logs.at(-1)).toEqual(["[STEP] Export failed: Board outline is empty", "error"]);
    expect(toasts.error).toHaveBeenCalledWith("STEP export failed", { description: "Board outline is empty" });
    expect(busy).toEqual([true, false]);
  });

  it.each([
    { name: "no project", over: { getProject: () => null }, description: "No active project data available." },
    { name: "nothing left", over: { getProject: () => project([instance("R9", "TOP", false)]) }, description: "No components matched the selected export mode." },
  ])("refuses with $name", async ({ over, description }) => {
    const d = deps(over);
    await handleExportStepSolid("canvas", { ...all3d, showActiveOnly: true }, d);
    expect(toasts.error).toHaveBeenCalledWith("Export STEP failed", { description });
    expect(d.pickPath).not.toHaveBeenCalled();
  });

  it("does nothing at all when the save dialog is cancelled", async () => {
    const d = deps({ pickPath: async () => null });
    await handleExportStepSolid("all", all3d, d);
    expect([busy, progress, logs]).toEqual([[], [], []]);
    expect(d.exportProject).not.toHaveBeenCalled();
  });

  it("offers no folder for a bare file name", async () => {
    await handleExportStepSolid("all", all3d, deps({ pickPath: async () => "b.step" }));
    expect(toasts.success.mock.calls[0][1].action).toBeUndefined();
  });

  it("the menu bar's action exports the whole project and resets at once", async () => {
    const d = deps({ getImportedFileName: () => "imported.emn" });
    await defaultExportStepSolid(d.addLog, d);
    expect(d.pickPath).toHaveBeenCalledWith("imported.step");
    expect(Object.keys((vi.mocked(d.exportProject!).mock.calls[0][0] as PcbProject).instances)).toEqual(["R1", "R2"]);
    expect(logs[0]).toEqual(["[STEP] Generating STEP solid model (2 components)...", "info"]);
    expect(toasts.success).toHaveBeenCalledWith("STEP export complete", { description: "/tmp/out/b.step" });
    expect(progress).toEqual([10, 100, 0]);
    expect(busy).toEqual([true, false]);
  });

  it.each([
    { reply: { boxedParts: 2 }, text: "2 parts written as boxes: their outlines could not be modelled." },
    { reply: { boxedParts: 1 }, text: "1 part written as a box: its outline could not be modelled." },
    { reply: { boxedParts: 2, boxedComponents: ["U1", "U7"] }, text: "2 parts written as boxes: their outlines could not be modelled.", named: "U1, U7" },
    { reply: { boxedParts: 22, boxedComponents: Array.from({ length: 22 }, (_, i) => `C${i + 1}`) }, text: "22 parts written as boxes: their outlines could not be modelled.",
      named: `${Array.from({ length: 20 }, (_, i) => `C${i + 1}`).join(", ")} and 2 more` },
    { reply: { boxedParts: 1, boxedComponents: [7, "U2", null] }, text: "1 part written as a box: its outline could not be modelled.", named: "U2" },
    { reply: { boxedParts: 0 }, text: null },
    { reply: null, text: null },
    { reply: { boxedParts: "3" }, text: null },
    { reply: { boxedParts: 1.5 }, text: null },
    { reply: { boxedParts: -1 }, text: null },
    { reply: "2", text: null },
  ])("tells how many parts stood as boxes when the reply is $reply", async ({ reply, text, named }: { reply: unknown; text: string | null; named?: string }) => {
    for (const run of [
      (d: StepExportDeps) => handleExportStepSolid("all", all3d, d),
      (d: StepExportDeps) => defaultExportStepSolid(d.addLog, d),
    ]) {
      logs = [];
      toasts.success.mockReset();
      await run(deps({ exportProject: vi.fn(async () => reply) }));
      const description = toasts.success.mock.calls[0][1].description;
      expect(description).toBe(text ? `/tmp/out/b.step (${text})` : "/tmp/out/b.step");
      const line = named ? `[STEP] ${text} Components: ${named}.` : `[STEP] ${text}`;
      expect(logs.filter(([m]) => m.includes("written as"))).toEqual(text ? [[line, "info"]] : []);
    }
  });

  it("offers a cancel once the export has run a moment, and a cancelled export is no failure", async () => {
    let fail!: (e: unknown) => void;
    const offers: ((() => void) | null)[] = [];
    const d = deps({
      exportProject: vi.fn(() => new Promise((_, reject) => (fail = reject))),
      cancelExport: vi.fn(async () => null),
      onCancellable: (c) => offers.push(c),
    });
    const done = handleExportStepSolid("all", all3d, d);
    await vi.advanceTimersByTimeAsync(1400);
    expect(offers).toEqual([]);
    await vi.advanceTimersByTimeAsync(100);
    expect(offers).toHaveLength(1);
    offers[0]!();
    offers[0]!();  // a second click sends nothing more
    const exportId = vi.mocked(d.exportProject!).mock.calls[0][2];
    expect(exportId).toMatch(/^step-/);
    expect(d.cancelExport).toHaveBeenCalledTimes(1);
    expect(d.cancelExport).toHaveBeenCalledWith(exportId);
    fail(new Error("STEP export cancelled"));
    await done;
    expect(offers).toEqual([offers[0], null]);
    expect(logs.slice(1)).toEqual([
      ["[STEP] Cancelling the STEP export...", "info"],
      ["[STEP] STEP export cancelled; no file was written.", "info"],
    ]);
    expect(toasts.info).toHaveBeenCalledWith("STEP export cancelled", { description: "No file was written." });
    expect(toasts.error).not.toHaveBeenCalled();
    expect(toasts.success).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1000);
    expect(busy).toEqual([true, false]);
  });

  it("a quick export never offers a cancel, and each export has its own id", async () => {
    const offers: ((() => void) | null)[] = [];
    const d = deps({ onCancellable: (c) => offers.push(c) });
    await handleExportStepSolid("all", all3d, d);
    await handleExportStepSolid("all", all3d, d);
    await vi.advanceTimersByTimeAsync(5000);
    expect(offers).toEqual([null, null]);
    const [first, second] = vi.mocked(d.exportProject!).mock.calls.map((c) => c[2]);
    expect(first).not.toBe(second);
  });

  it("the menu bar's action only logs without a project", async () => {
    const d = deps({ getProject: () => null });
    await defaultExportStepSolid(d.addLog, d);
    expect(logs).toEqual([["No project data available for STEP export.", "error"]]);
    expect(d.pickPath).not.toHaveBeenCalled();
  });
});
