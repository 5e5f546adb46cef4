// @vitest-environment jsdom
// The home page's project binding, driven through the lifecycle, the real store and the real
// project-file code, against a fake native side that keeps files in memory.
import { act, render } from "@testing-library/react";
import { useMemo, useRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const toastError = vi.fn();
vi.mock("@/shell/toast", () => ({ toast: { error: (...a: unknown[]) => toastError(...a), success: vi.fn() } }));

import { settingsPayload } from "@/testing/hostReplies";

import { BREVIX_SCHEMA, projectSignature } from "./brevix";
import { createEmptyPcbProject } from "./create";
import { createInitialWorkspaceFields, useWorkspaceStore } from "./store";
import type { PcbProject } from "./types";
import { AUTOSAVE_DELAY_MS, CLOSE_REFUSED_TITLE, useProjectLifecycle, type ProjectLifecycle } from "./useProjectLifecycle";

// ---- the fake native side ---------------------------------------------------------------------

/** A project is known here by its source file name: "A" is the project read from /p/a.brevix. */
function projectNamed(name: string): PcbProject {
  const p = createEmptyPcbProject();
  return { ...p, metadata: { sourceFileName: name, sourceFormat: "idf" } };
}

function brevixOf(name: string, version = 5): string {
  return JSON.stringify({ schema: BREVIX_SCHEMA, version, savedAt: "2026-03-05T07:08:09.123Z", project: projectNamed(name) });
}

/** A crafted file: a value nested 10,000 levels deep inside the metadata. */
function deepBrevix(): string {
  return brevixOf("DEEP").replace('"metadata":{', `"metadata":{"x":${"[".repeat(10_000)}${"]".repeat(10_000)},`);
}

interface Native {
  files: Map<string, string>;
  active: string | null;
  writes: Array<[string, string]>;
  writeDelayMs: number;
  setActiveDelayMs: number;
  saveDialogAnswer: string | null;
  /** Every write fails with this text, as a full disk would. */
  failWrites?: string | null;
}

let native: Native;

const after = <T,>(ms: number, value: () => T) =>
  ms > 0 ? new Promise<T>((resolve) => setTimeout(() => resolve(value()), ms)) : Promise.resolve(value());

async function answer(cmd: string, args: Record<string, unknown>): Promise<unknown> {
  const path = args.path as string;
  switch (cmd) {
    case "settings_get":
      // Like the native sweep: an active project whose file is gone is cleared.
      if (native.active !== null && !native.files.has(native.active)) native.active = null;
      return settingsPayload({ activeProjectPath: native.active, databasePath: "/db", defaultDatabasePath: "/db", workspaceProjects: [] });
    case "settings_set_active_project_path":
      return after(native.setActiveDelayMs, () => (native.active = (args.path as string | null) ?? null));
    case "settings_touch_recent_project":
    case "workspace_touch_project":
    case "workspace_update_project_source_format":
      return [];
    case "fs_path_exists":
      return native.files.has(path);
    case "fs_read_text_file":
      if (!native.files.has(path)) throw "No such file or directory (os error 2)";
      return native.files.get(path);
    case "fs_write_text_file":
      return after(native.writeDelayMs, () => {
        if (native.failWrites) throw native.failWrites;
        const content = args.content as string;
        native.files.set(path, content);
        native.writes.push([path, JSON.parse(content).project.metadata.sourceFileName]);
        return null;
      });
    case "fs_pick_brevix_save_path":
      return native.saveDialogAnswer;
    default:
      throw new Error(`unexpected command ${cmd}`);
  }
}

// ---- the home page, as far as the lifecycle sees it -------------------------------------------

let lifecycle: ProjectLifecycle;
let unpainted = false;

function Home() {
  const pcbProject = useWorkspaceStore((s) => s.pcbProject);
  const isProcessing = useWorkspaceStore((s) => s.isProcessing);
  const painted = useMemo(() => (pcbProject ? projectSignature(pcbProject) : null), [pcbProject]);
  // The page's signature follows the paint: while `unpainted`, it stays the one painted last.
  const shown = useRef(painted);
  if (!unpainted) shown.current = painted;
  const signature = shown.current;
  const noop = () => {};
  lifecycle = useProjectLifecycle({
    isProcessing,
    currentSnapshotSignature: signature,
    buildBrevixSnapshotInput: () => {
      const project = useWorkspaceStore.getState().pcbProject;
      return project ? { project } : null;
    },
    addLog: noop,
  });
  return null;
}

// ---- steps ------------------------------------------------------------------------------------

type Step =
  | { home: string | null } // the home page is shown, with this "project" query (or none)
  | "leave" // another page of the application is shown; the store stays
  | "reload" // the document reloads: the store starts empty
  | { wait: number }
  | { edit: string } // the store's project becomes another one
  | { unpainted: boolean } // the page's signature stops following the store's project, or follows it again
  | { otherWindow: { active: string | null; files?: Record<string, string>; remove?: string[] } }
  | "import" // an import detaches the page; its board follows
  | "saveAs"
  | "clear"
  | { slowWrites: number }
  | { failWrites: string | null }
  | { close: boolean }; // the window is asked to close: the page's answer

let unmount: (() => void) | null = null;

async function run(step: Step) {
  if (step === "leave" || step === "reload") {
    unmount?.();
    unmount = null;
    if (step === "reload") useWorkspaceStore.setState(createInitialWorkspaceFields());
  } else if (step === "import") {
    await act(async () => {
      await lifecycle.resetProjectLifecycleState();
      useWorkspaceStore.getState().setPcbProject(projectNamed("N"));
    });
  } else if (step === "saveAs") {
    await act(() => lifecycle.handleSaveProjectAs());
  } else if (step === "clear") {
    await act(async () => void lifecycle.handleClearWorkspace());
  } else if ("home" in step) {
    window.history.replaceState(null, "", step.home === null ? "/" : `/?project=${encodeURIComponent(step.home)}`);
    await act(async () => void (unmount = render(<Home />).unmount));
  } else if ("wait" in step) {
    await act(() => vi.advanceTimersByTimeAsync(step.wait));
  } else if ("unpainted" in step) {
    unpainted = step.unpainted;
  } else if ("edit" in step) {
    await act(async () => useWorkspaceStore.getState().setPcbProject(projectNamed(step.edit)));
  } else if ("otherWindow" in step) {
    for (const [path, content] of Object.entries(step.otherWindow.files ?? {})) native.files.set(path, content);
    for (const path of step.otherWindow.remove ?? []) native.files.delete(path);
    native.active = step.otherWindow.active;
  } else if ("slowWrites" in step) {
    native.writeDelayMs = step.slowWrites;
  } else if ("failWrites" in step) {
    native.failWrites = step.failWrites;
  } else if ("close" in step) {
    let answer: unknown;
    void window.__TOBRISK_BEFORE_CLOSE__!().then((a) => (answer = a));
    // The host waits 5 s at most; the page must have answered well within that.
    for (let ms = 0; answer === undefined && ms < 5000; ms += 50) await act(() => vi.advanceTimersByTimeAsync(50));
    expect(answer).toEqual({ close: step.close });
  }
}

const A = "/p/a.brevix";
const B = "/p/b.brevix";
const OLD = "/p/old.brevix";
const DEEP = "/p/deep.brevix";
const settle = { wait: 10 } as const;
const longAfter = { wait: 5 * AUTOSAVE_DELAY_MS } as const;

interface Row {
  name: string;
  files: Record<string, string>;
  active: string | null;
  steps: Step[];
  /** Each write: the file and the project written into it. */
  writes: Array<[string, string]>;
  /** The project in the store at the end, or null. */
  holds: string | null;
  failedOpens?: number;
}

const rows: Row[] = [
  {
    name: "a return to Home without changes writes nothing",
    files: { [A]: brevixOf("A") },
    active: A,
    steps: [{ home: null }, settle, "leave", { home: null }, longAfter, "leave", { home: null }, longAfter],
    writes: [],
    holds: "A",
  },
  {
    name: "an edit not yet saved when Home was left is written to its own file on return, not while away",
    files: { [A]: brevixOf("A") },
    active: A,
    steps: [{ home: null }, settle, { edit: "A2" }, { wait: 500 }, "leave", longAfter, { home: null }, longAfter],
    writes: [[A, "A2"]],
    holds: "A2",
  },
  {
    name: "a failed open from the address keeps the page on its project and writes nothing",
    files: { [A]: brevixOf("A"), [OLD]: brevixOf("OLD", 4) },
    active: A,
    steps: [{ home: null }, settle, "leave", { home: OLD }, longAfter, { edit: "A2" }, longAfter],
    writes: [[A, "A2"]],
    holds: "A2",
    failedOpens: 1,
  },
  {
    name: "a failed open from the address on a fresh page falls back to the active project",
    files: { [A]: brevixOf("A"), [OLD]: brevixOf("OLD", 4) },
    active: A,
    steps: [{ home: OLD }, longAfter],
    writes: [],
    holds: "A",
    failedOpens: 1,
  },
  {
    name: "an active project nested too deep is refused with a toast and Home still comes up empty",
    files: { [DEEP]: deepBrevix() },
    active: DEEP,
    steps: [{ home: null }, longAfter, "leave", { home: null }, longAfter],
    writes: [],
    holds: null,
    failedOpens: 2, // once per start of the home page
  },
  {
    name: "a project nested too deep opened from the address keeps the page's project",
    files: { [A]: brevixOf("A"), [DEEP]: deepBrevix() },
    active: A,
    steps: [{ home: null }, settle, "leave", { home: DEEP }, longAfter, { edit: "A2" }, longAfter],
    writes: [[A, "A2"]],
    holds: "A2",
    failedOpens: 1,
  },
  {
    name: "when another window made another file active, Home reopens it and never writes over it",
    files: { [A]: brevixOf("A"), [B]: brevixOf("B") },
    active: A,
    steps: [
      { home: null }, settle, { edit: "A2" }, { wait: 100 }, "leave",
      { otherWindow: { active: B } },
      { home: null }, longAfter, { edit: "B2" }, longAfter,
    ],
    writes: [[B, "B2"]],
    holds: "B2",
  },
  {
    name: "a project whose file was deleted meanwhile is not written back as a copy",
    files: { [A]: brevixOf("A") },
    active: A,
    steps: [{ home: null }, settle, "leave", { otherWindow: { active: null, remove: [A] } }, { home: null }, longAfter],
    writes: [],
    holds: null,
  },
  {
    name: "the project named in the address is opened, whatever the settings name, and not written",
    files: { [A]: brevixOf("A"), [B]: brevixOf("B") },
    active: A,
    steps: [{ home: B }, longAfter],
    writes: [],
    holds: "B",
  },
  {
    name: "an imported board goes to a new file in the database folder, and later edits there",
    files: { [A]: brevixOf("A") },
    active: A,
    steps: [{ home: null }, settle, "import", longAfter, { edit: "N" }, "leave", { home: null }, longAfter, { edit: "N2" }, longAfter],
    writes: [["/db/N.brevix", "N"], ["/db/N.brevix", "N2"]],
    holds: "N2",
  },
  {
    name: "an autosave still writing when the board is replaced by an import never binds the page to the old file",
    files: { [A]: brevixOf("A") },
    active: A,
    steps: [{ home: null }, settle, { slowWrites: 1000 }, { edit: "A2" }, { wait: AUTOSAVE_DELAY_MS + 10 }, "import", { slowWrites: 0 }, longAfter],
    writes: [[A, "A2"], ["/db/N.brevix", "N"]],
    holds: "N",
  },
  {
    name: "Save As binds the page to the chosen file; the old file keeps its content",
    files: { [A]: brevixOf("A") },
    active: A,
    steps: [{ home: null }, settle, { edit: "A2" }, "saveAs", longAfter, { edit: "A3" }, longAfter],
    writes: [["/x/c.brevix", "A2"], ["/x/c.brevix", "A3"]],
    holds: "A3",
  },
  {
    name: "Clear empties the store before the settings answer, so the pending edit is not written",
    files: { [A]: brevixOf("A") },
    active: A,
    steps: [{ home: null }, settle, { edit: "A2" }, "clear", longAfter, "reload", { home: null }, longAfter],
    writes: [],
    holds: null,
  },
  {
    name: "an edit made while an autosave is writing is not written after Home has gone",
    files: { [A]: brevixOf("A") },
    active: A,
    steps: [
      { home: null }, settle, { slowWrites: 3000 }, { edit: "A2" }, { wait: AUTOSAVE_DELAY_MS + 10 },
      { edit: "A3" }, { wait: AUTOSAVE_DELAY_MS + 10 }, "leave", longAfter,
    ],
    writes: [[A, "A2"]],
    holds: "A3",
  },
];

const closeRows: Array<Row & { refusals?: number }> = [
  {
    name: "an edit the page has not painted yet when the window closes is written before it goes",
    files: { [A]: brevixOf("A") },
    active: A,
    steps: [{ home: null }, settle, { unpainted: true }, { edit: "A2" }, { close: true }, { unpainted: false }, longAfter],
    writes: [[A, "A2"]],
    holds: "A2",
  },
  {
    name: "an edit made just before the window closes is written before it goes, once",
    files: { [A]: brevixOf("A") },
    active: A,
    steps: [{ home: null }, settle, { edit: "A2" }, { wait: 200 }, { close: true }, longAfter],
    writes: [[A, "A2"]],
    holds: "A2",
  },
  {
    name: "a close with nothing unsaved writes nothing",
    files: { [A]: brevixOf("A") },
    active: A,
    steps: [{ home: null }, settle, { edit: "A2" }, longAfter, { close: true }],
    writes: [[A, "A2"]],
    holds: "A2",
  },
  {
    name: "a close while an autosave is written waits for it, then writes the edit made meanwhile",
    files: { [A]: brevixOf("A") },
    active: A,
    steps: [{ home: null }, settle, { slowWrites: 800 }, { edit: "A2" }, { wait: AUTOSAVE_DELAY_MS + 10 }, { edit: "A3" }, { close: true }],
    writes: [[A, "A2"], [A, "A3"]],
    holds: "A3",
  },
  {
    name: "a project just imported, with no file yet, goes to a new file of the database folder",
    files: { [A]: brevixOf("A") },
    active: A,
    steps: [{ home: null }, settle, "import", { close: true }],
    writes: [["/db/N.brevix", "N"]],
    holds: "N",
  },
  {
    name: "an edit not yet written when Home was left is written by a close on another page, once",
    files: { [A]: brevixOf("A") },
    active: A,
    steps: [{ home: null }, settle, { edit: "A2" }, { wait: 500 }, "leave", { close: true }, { home: null }, longAfter, { close: true }],
    writes: [[A, "A2"]],
    holds: "A2",
  },
  {
    name: "a board imported and left before its first autosave goes to a new file when the window closes",
    files: { [A]: brevixOf("A") },
    active: A,
    steps: [{ home: null }, settle, "import", "leave", { close: true }],
    writes: [["/db/N.brevix", "N"]],
    holds: "N",
  },
  {
    name: "a close on another page whose save fails keeps the window open once",
    files: { [A]: brevixOf("A") },
    active: A,
    steps: [{ home: null }, settle, { failWrites: "No space left on device (os error 28)" }, { edit: "A2" }, "leave", { close: false }, { close: true }],
    writes: [],
    holds: "A2",
    refusals: 1,
  },
  {
    name: "a save that fails keeps the window open once and says so; the next close goes",
    files: { [A]: brevixOf("A") },
    active: A,
    steps: [{ home: null }, settle, { failWrites: "No space left on device (os error 28)" }, { edit: "A2" }, { close: false }, { close: true }],
    writes: [],
    holds: "A2",
    refusals: 1,
  },
  {
    name: "a save that works again after a refused close clears the refusal",
    files: { [A]: brevixOf("A") },
    active: A,
    steps: [
      { home: null }, settle, { failWrites: "No space left on device (os error 28)" }, { edit: "A2" }, { close: false },
      { failWrites: null }, { edit: "A3" }, longAfter, { failWrites: "No space left on device (os error 28)" }, { edit: "A4" }, { close: false },
    ],
    writes: [[A, "A3"]],
    holds: "A4",
    refusals: 2,
  },
];

beforeEach(() => {
  unpainted = false;
  vi.useFakeTimers();
  toastError.mockReset();
  vi.spyOn(console, "error").mockImplementation(() => {});
  useWorkspaceStore.setState(createInitialWorkspaceFields());
});
afterEach(() => {
  unmount?.();
  unmount = null;
  delete window.__TOBRISK_IPC__;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("the home page's project binding", () => {
  it.each(rows)("$name", async (row) => {
    native = {
      files: new Map(Object.entries(row.files)),
      active: row.active,
      writes: [],
      writeDelayMs: 0,
      setActiveDelayMs: row.steps.includes("clear") ? 2 * AUTOSAVE_DELAY_MS : 0,
      saveDialogAnswer: "/x/c.brevix",
    };
    window.__TOBRISK_IPC__ = { invoke: answer };
    for (const step of row.steps) await run(step);
    expect(native.writes).toEqual(row.writes);
    expect(useWorkspaceStore.getState().pcbProject?.metadata.sourceFileName ?? null).toBe(row.holds);
    const failed = toastError.mock.calls.filter(([title]) => title === "Open project failed");
    expect(failed).toHaveLength(row.failedOpens ?? 0);
    expect(toastError.mock.calls.filter(([title]) => title !== "Open project failed")).toEqual([]);
  });
});

describe("closing the window", () => {
  it.each(closeRows)("$name", async (row) => {
    native = {
      files: new Map(Object.entries(row.files)),
      active: row.active,
      writes: [],
      writeDelayMs: 0,
      setActiveDelayMs: 0,
      saveDialogAnswer: null,
    };
    window.__TOBRISK_IPC__ = { invoke: answer };
    for (const step of row.steps) await run(step);
    expect(native.writes).toEqual(row.writes);
    expect(useWorkspaceStore.getState().pcbProject?.metadata.sourceFileName ?? null).toBe(row.holds);
    const refusals = toastError.mock.calls.filter(([title]) => title === CLOSE_REFUSED_TITLE);
    expect(refusals).toHaveLength(row.refusals ?? 0);
    for (const [, options] of refusals) {
      expect((options as { description: string }).description).toBe(
        "No space left on device (os error 28). Save the project elsewhere with Save Project As... (Ctrl+Shift+S), " +
          "or close the window again to quit without saving the latest changes.",
      );
    }
  });
});
