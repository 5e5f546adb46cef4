// @vitest-environment jsdom
import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const nav = vi.hoisted(() => ({ pathname: "/", push: vi.fn() }));
vi.mock("next/navigation", () => ({
  usePathname: () => nav.pathname,
  useRouter: () => ({ push: nav.push }),
}));
const updates = vi.hoisted(() => ({ cancel: vi.fn(), schedule: vi.fn() }));
vi.mock("@/update/backgroundUpdateCheck", () => ({
  scheduleBackgroundUpdateCheck: (open: () => void) => {
    updates.schedule(open);
    return updates.cancel;
  },
}));

// Counts the menu bar's own renders through one of its children.
const barRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock("./ThemeToggle", async (importOriginal) => {
  const real = await importOriginal<typeof import("./ThemeToggle")>();
  return {
    ThemeToggle: () => {
      barRenders.count += 1;
      return real.ThemeToggle();
    },
  };
});

import { AppMenubar, type AppMenubarProps } from "./AppMenubar";
import type { HostEvent, HostIpc } from "./bridge";

type Call = { cmd: string; args: Record<string, unknown> };

/** Installs a bridge global that records every request and answers from `answer`. */
type Invoke = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;
type Listener = (event: HostEvent) => void;
const listeners = new Map<number, Listener>();

// The host's shim: listen goes through "plugin:event|listen" and the host emits to the answered id.
function hostIpc(invoke: Invoke): HostIpc {
  return {
    invoke,
    listen: async (event, handler) => {
      const id = (await invoke("plugin:event|listen", { event, target: { kind: "Window", label: "main" } })) as number;
      listeners.set(id, handler);
      return () => {
        listeners.delete(id);
        return invoke("plugin:event|unlisten", { event, eventId: id });
      };
    },
  };
}

function installHost(answer: (cmd: string, args: Record<string, unknown>) => unknown = () => null) {
  const calls: Call[] = [];
  window.__TOBRISK_IPC__ = hostIpc(async (cmd, args) => {
    calls.push({ cmd, args });
    return answer(cmd, args);
  });
  return calls;
}

async function openMenu(title: string) {
  await userEvent.click(screen.getByRole("menuitem", { name: title }));
  return screen.findByRole("menu");
}

async function choose(menu: string, label: string) {
  const popup = await openMenu(menu);
  await userEvent.click(within(popup).getByRole("menuitem", { name: label }));
}

beforeEach(() => {
  nav.pathname = "/";
  nav.push.mockReset();
  updates.cancel.mockReset();
  updates.schedule.mockReset();
});

afterEach(() => {
  cleanup();
  delete window.__TOBRISK_IPC__;
  listeners.clear();
  vi.restoreAllMocks();
});

describe("the menu bar in a plain browser", () => {
  it("shows the logo, four menus and the theme switch, but no window buttons or drag region", () => {
    render(<AppMenubar />);
    expect(screen.getByAltText("Tobrisk logo")).toHaveAttribute("src", "/logo.svg");
    for (const title of ["File", "Library", "Tool", "Help"]) expect(screen.getByRole("menuitem", { name: title })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Switch to light theme" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Minimize" })).toBeNull();
    expect(screen.queryByTestId("window-drag-region")).toBeNull();
    expect(updates.schedule).not.toHaveBeenCalled();
  });

  it("shows an item without a handler disabled and ignores clicks on it", async () => {
    render(<AppMenubar />);
    const popup = await openMenu("File");
    const open = within(popup).getByRole("menuitem", { name: "Open Project..." });
    expect(open).toHaveAttribute("aria-disabled", "true");
    expect(within(popup).getByRole("menuitem", { name: "Import IDF..." })).toHaveAttribute("aria-disabled", "true");
    expect(within(popup).getByRole("menuitem", { name: "Workspace" })).not.toHaveAttribute("aria-disabled", "true");
    await userEvent.click(within(popup).getByRole("menuitem", { name: "Import IDF..." }), { pointerEventsCheck: 0 });
    expect(nav.push).not.toHaveBeenCalled();
  });
});

describe("choosing an item", () => {
  const routeCases: Array<[string, string, string]> = [
    ["File", "Home", "/"],
    ["File", "Workspace", "/workspace"],
    ["Library", "Components Library", "/library"],
    ["Library", "Material Library", "/material-library"],
    ["Tool", "Option", "/settings"],
    ["Help", "用户指南", "/help"],
  ];
  it.each(routeCases)("%s > %s goes to %s through the router", async (menu, label, route) => {
    nav.pathname = "/settings";
    render(<AppMenubar />);
    await choose(menu, label);
    expect(nav.push).toHaveBeenCalledWith(route);
    expect(screen.queryByRole("menu")).toBeNull(); // the menu closes
  });

  it("away from Home, a handler-or-away item without a handler takes the user Home and starts nothing", async () => {
    nav.pathname = "/settings";
    render(<AppMenubar />);
    await choose("Tool", "Export Layer Material Map");
    expect(nav.push).toHaveBeenCalledWith("/");
  });

  it("calls the page's handler instead of going anywhere", async () => {
    const props: AppMenubarProps = { onImport: vi.fn(), onExportOdb: vi.fn(), onRefreshFromLibrary: vi.fn() };
    render(<AppMenubar {...props} />);
    await choose("File", "Import IDF...");
    await choose("Tool", "Export ODB++");
    await choose("Library", "Refresh From Library");
    expect(props.onImport).toHaveBeenCalledTimes(1);
    expect(props.onExportOdb).toHaveBeenCalledTimes(1);
    expect(props.onRefreshFromLibrary).toHaveBeenCalledTimes(1);
    expect(nav.push).not.toHaveBeenCalled();
  });

  it("runs the handler of the page's last render and follows its items' enabled states", async () => {
    const first = vi.fn();
    const latest = vi.fn();
    const { rerender } = render(<AppMenubar onImport={first} onSaveProject={vi.fn()} />);
    // A page hands new functions on every render; the menus keep their tree but not the old ones.
    rerender(<AppMenubar onImport={latest} onSaveProject={vi.fn()} />);
    await choose("File", "Import IDF...");
    expect(latest).toHaveBeenCalledTimes(1);
    expect(first).not.toHaveBeenCalled();
    rerender(<AppMenubar onImport={latest} />);
    const popup = await openMenu("File");
    expect(within(popup).getByRole("menuitem", { name: "Save Project..." })).toHaveAttribute("aria-disabled", "true");
  });

  it("reports a failing handler on the console under the item's name", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const failure = new Error("disk full");
    render(<AppMenubar onSaveProject={() => Promise.reject(failure)} />);
    await choose("File", "Save Project...");
    await waitFor(() => expect(error).toHaveBeenCalledWith("Save Project failed:", failure));
  });

  it("binds Clear to onNew directly and does nothing without it", async () => {
    const onNew = vi.fn();
    const { unmount } = render(<AppMenubar onNew={onNew} />);
    await choose("File", "Clear");
    expect(onNew).toHaveBeenCalledTimes(1);
    unmount();
    render(<AppMenubar />);
    await choose("File", "Clear");
    expect(nav.push).not.toHaveBeenCalled();
  });

  it("opens the About dialog and the update dialog from the Help menu", async () => {
    render(<AppMenubar />);
    const popup = await openMenu("Help");
    const before = barRenders.count;
    await userEvent.click(within(popup).getByRole("menuitem", { name: "关于" }));
    expect(await screen.findByRole("dialog", { name: /About Tobrisk/ })).toBeInTheDocument();
    // The dialog opens on its own: the menu bar around it does not render again.
    expect(barRenders.count).toBe(before);
    await userEvent.click(screen.getByRole("button", { name: "关闭" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await choose("Help", "检查更新");
    expect(await screen.findByRole("dialog", { name: "检查更新" })).toBeInTheDocument();
  });
});

describe("inside the desktop host", () => {
  it("schedules the background update check on mount and cancels it on unmount", async () => {
    installHost(() => false);
    const { unmount } = render(<AppMenubar />);
    expect(updates.schedule).toHaveBeenCalledTimes(1);
    expect(updates.cancel).not.toHaveBeenCalled();
    await act(async () => updates.schedule.mock.calls[0][0]()); // the notice's button opens the update dialog
    expect(await screen.findByRole("dialog", { name: "检查更新" })).toBeInTheDocument();
    unmount();
    expect(updates.cancel).toHaveBeenCalledTimes(1);
  });

  it("sends each window button's operation for the window main", async () => {
    let maximized = false;
    const calls = installHost((cmd) => {
      if (cmd === "plugin:window|toggle_maximize") maximized = !maximized;
      if (cmd === "plugin:window|is_maximized") return maximized;
      if (cmd === "plugin:event|listen") return 7;
      return null;
    });
    render(<AppMenubar />);
    await userEvent.click(await screen.findByRole("button", { name: "Minimize" }));
    await userEvent.click(screen.getByRole("button", { name: "Maximize" }));
    expect(await screen.findByRole("button", { name: "Restore" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Restore" }));
    expect(await screen.findByRole("button", { name: "Maximize" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Close" }));
    const windowOps = calls.filter((c) => c.cmd.startsWith("plugin:window|"));
    expect(windowOps.map((c) => c.cmd)).toEqual([
      "plugin:window|is_maximized", // at mount
      "plugin:window|minimize",
      "plugin:window|toggle_maximize",
      "plugin:window|is_maximized",
      "plugin:window|toggle_maximize",
      "plugin:window|is_maximized",
      "plugin:window|close",
    ]);
    for (const c of windowOps) expect(c.args).toEqual({ label: "main" });
  });

  it("follows a maximise made elsewhere through the resize event, and stops listening on unmount", async () => {
    let maximized = false;
    const calls = installHost((cmd) => (cmd === "plugin:window|is_maximized" ? maximized : cmd === "plugin:event|listen" ? 42 : null));
    const { unmount } = render(<AppMenubar />);
    await waitFor(() => expect(calls.some((c) => c.cmd === "plugin:event|listen")).toBe(true));
    const listen = calls.find((c) => c.cmd === "plugin:event|listen")!;
    expect(listen.args).toMatchObject({ target: { kind: "Window", label: "main" } });
    maximized = true;
    act(() => listeners.get(42)!({ event: String(listen.args.event), id: 42, payload: {} }));
    expect(await screen.findByRole("button", { name: "Restore" })).toBeInTheDocument();
    unmount();
    await waitFor(() => expect(calls.at(-1)).toEqual({ cmd: "plugin:event|unlisten", args: { event: listen.args.event, eventId: 42 } }));
  });

  it("ends a listening that the host confirms only after the bar has gone", async () => {
    let confirm: (id: number) => void = () => {};
    const calls: Call[] = [];
    window.__TOBRISK_IPC__ = hostIpc((cmd, args) => {
      calls.push({ cmd, args });
      if (cmd === "plugin:event|listen") return new Promise((r) => (confirm = r));
      return Promise.resolve(false);
    });
    const { unmount } = render(<AppMenubar />);
    await waitFor(() => expect(calls.some((c) => c.cmd === "plugin:event|listen")).toBe(true));
    unmount();
    await act(async () => confirm(9));
    await waitFor(() => expect(calls.at(-1)).toMatchObject({ cmd: "plugin:event|unlisten", args: { eventId: 9 } }));
  });

  it("drags on the primary button only and toggles maximise once on a double click", async () => {
    const calls = installHost((cmd) => (cmd === "plugin:window|is_maximized" ? true : null));
    render(<AppMenubar />);
    const region = await screen.findByTestId("window-drag-region");
    const count = (cmd: string) => calls.filter((c) => c.cmd === cmd).length;
    await userEvent.pointer([{ keys: "[MouseMiddle]", target: region }, { keys: "[MouseRight]", target: region }]);
    expect(count("plugin:window|start_dragging")).toBe(0);
    await userEvent.dblClick(region);
    expect(count("plugin:window|start_dragging")).toBe(2);
    expect(count("plugin:window|toggle_maximize")).toBe(1);
    expect(await screen.findByRole("button", { name: "Restore" })).toBeInTheDocument();
  });

  it("writes the console line of each failing window operation and keeps the maximised flag", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    installHost((cmd) => {
      if (cmd === "plugin:window|is_maximized") return false;
      if (cmd.startsWith("plugin:window|")) throw "Command " + cmd + " not allowed by ACL";
      return 1;
    });
    render(<AppMenubar />);
    await userEvent.click(await screen.findByRole("button", { name: "Minimize" }));
    await userEvent.click(screen.getByRole("button", { name: "Maximize" }));
    await userEvent.click(screen.getByRole("button", { name: "Close" }));
    await userEvent.pointer({ keys: "[MouseLeft]", target: screen.getByTestId("window-drag-region") });
    await waitFor(() => expect(error).toHaveBeenCalledTimes(4));
    expect(error.mock.calls).toEqual([
      ["Window minimize failed:", "Command plugin:window|minimize not allowed by ACL"],
      ["Window maximize/restore failed:", "Command plugin:window|toggle_maximize not allowed by ACL"],
      ["Window close failed:", "Command plugin:window|close not allowed by ACL"],
      ["Window drag failed:", "Command plugin:window|start_dragging not allowed by ACL"],
    ]);
    expect(screen.getByRole("button", { name: "Maximize" })).toBeInTheDocument();
  });
});
