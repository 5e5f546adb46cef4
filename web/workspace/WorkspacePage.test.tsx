// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

const push = vi.fn();
vi.mock("next/navigation", () => ({ usePathname: () => "/workspace", useRouter: () => ({ push }) }));
vi.mock("@/shell/AppShell", () => ({ AppShell: ({ children }: { children: ReactNode }) => <main>{children}</main> }));

import { settingsPayload, workspaceEntry } from "@/testing/hostReplies";

import WorkspacePage from "./WorkspacePage";

// Two projects whose names differ only in letter case: on Linux, two files.
const UPPER = "/p/Board.brevix";
const LOWER = "/p/board.brevix";

function fakeHost() {
  const files = new Set([UPPER, LOWER]);
  let active: string | null = LOWER;
  let registry = [UPPER, LOWER];
  // What the user recorded about each project.
  const metadata = new Map<string, { sourceFormat: string | null; notes: string | null; tags: string[] }>([
    [UPPER, { sourceFormat: "IDF", notes: "walked through", tags: ["walk", "test"] }],
  ]);
  const entries = () =>
    registry.map((path) => workspaceEntry({ path, name: path.slice(3), sourceFormat: null, notes: null, tags: [], ...metadata.get(path) }));
  const calls: Array<[string, Record<string, unknown>]> = [];
  window.__TOBRISK_IPC__ = {
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      const path = args.path as string;
      switch (cmd) {
        case "settings_get":
          return settingsPayload({ activeProjectPath: active, workspaceProjects: entries() });
        case "settings_set_active_project_path":
          return (active = (args.path as string | null) ?? null);
        case "fs_path_exists":
          return files.has(path);
        case "fs_delete_file":
          files.delete(path);
          return null;
        case "fs_move_file":
          files.delete(args.sourcePath as string);
          files.add(args.destPath as string);
          return null;
        case "workspace_remove_project":
          registry = registry.filter((p) => p !== path);
          return entries();
        case "workspace_touch_project":
          registry = [path, ...registry.filter((p) => p !== path)];
          return entries();
        case "workspace_update_project_metadata":
          metadata.set(path, { sourceFormat: args.sourceFormat as string | null, notes: args.notes as string | null, tags: args.tags as string[] });
          return entries();
        default:
          throw new Error(`unexpected command ${cmd}`);
      }
    },
  };
  return { calls, active: () => active, files };
}

/** Answers the page's name dialog, which opens with the file's current name. */
async function answerNameDialog(title: string, current: string, name: string) {
  const dialog = await screen.findByRole("dialog", { name: title });
  const input = within(dialog).getByLabelText("File name");
  expect(input).toHaveValue(current);
  fireEvent.change(input, { target: { value: name } });
  fireEvent.click(within(dialog).getByRole("button", { name: "OK" }));
  await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
}

const row = (path: string) => screen.getAllByTestId("workspace-row").find((r) => within(r).queryByText(path) !== null)!;

afterEach(() => {
  cleanup();
  delete window.__TOBRISK_IPC__;
  vi.restoreAllMocks();
});

describe("the Workspace page with two projects whose names differ only in case", () => {
  it("deleting the other one leaves the active project active", async () => {
    const host = fakeHost();
    render(<WorkspacePage />);
    await waitFor(() => expect(screen.getAllByTestId("workspace-row")).toHaveLength(2));
    fireEvent.click(within(row(UPPER)).getByRole("button", { name: "Delete" }));
    const dialog = await screen.findByRole("alertdialog");
    fireEvent.click(within(dialog).getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(screen.getAllByTestId("workspace-row")).toHaveLength(1));
    expect([...host.files]).toEqual([LOWER]);
    expect(host.active()).toBe(LOWER);
    expect(host.calls.some(([cmd]) => cmd === "settings_set_active_project_path")).toBe(false);
  });

  it("renaming the other one leaves the active path alone and keeps its metadata; renaming the active one moves it", async () => {
    const host = fakeHost();
    const prompt = vi.spyOn(window, "prompt");
    render(<WorkspacePage />);
    await waitFor(() => expect(screen.getAllByTestId("workspace-row")).toHaveLength(2));
    fireEvent.click(within(row(UPPER)).getByRole("button", { name: "Rename" }));
    await answerNameDialog("Rename project file", "Board.brevix", "Other");
    await waitFor(() => expect(host.files.has("/p/Other.brevix")).toBe(true));
    expect(host.active()).toBe(LOWER);
    await waitFor(() => expect(within(row("/p/Other.brevix")).getByText("Source: IDF | Tags: walk, test")).toBeInTheDocument());
    expect(within(row("/p/Other.brevix")).getByText("Notes: walked through")).toBeInTheDocument();

    fireEvent.click(within(row(LOWER)).getByRole("button", { name: "Rename" }));
    await answerNameDialog("Rename project file", "board.brevix", "renamed");
    await waitFor(() => expect(host.active()).toBe("/p/renamed.brevix"));
    expect(prompt).not.toHaveBeenCalled();
  });
});
