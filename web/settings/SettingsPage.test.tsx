// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import SettingsPage from "./SettingsPage";

// The page frame's menu and status bar have their own tests; here only the page's content.
vi.mock("@/shell/AppShell", () => ({ AppShell: ({ children }: { children?: ReactNode }) => children }));


const payload = (proxy: Record<string, unknown> = {}) => ({
  activeProjectPath: null,
  databaseFileName: "tobrisk.db",
  databasePath: "/home/ana/.tobrisk",
  defaultDatabasePath: "/home/ana/.tobrisk",
  proxy: { enabled: false, scheme: "http", host: "", port: 0, username: "", password: "", ...proxy },
  recentProjects: [],
  workspaceProjects: [],
});

/** A host whose answers the test scripts; each call is recorded. */
function fakeHost(answer: (cmd: string, args: Record<string, unknown>) => Promise<unknown>) {
  const invoke = vi.fn(answer);
  window.__TOBRISK_IPC__ = { invoke };
  return invoke;
}

afterEach(() => {
  cleanup();
  delete window.__TOBRISK_IPC__;
});

describe("SettingsPage", () => {
  it("outside the desktop host shows the load failure and keeps its initial values", async () => {
    render(<SettingsPage />);
    expect(await screen.findByText(/^Load failed: TypeError: /)).toBeInTheDocument();
    expect(screen.getByText(/leave empty to use default folder: \(loading\.\.\.\)/)).toBeInTheDocument();
    expect(screen.getByLabelText("Database folder path")).toHaveAttribute("placeholder", "~/.tobrisk");
    expect(screen.getByText(/system proxy from the environment variables https_proxy, HTTPS_PROXY,\s+all_proxy and no_proxy/)).toBeInTheDocument();
    expect(document.body.textContent).not.toMatch(/Windows|C:\//);
  });

  it("keeps an HTTPS proxy HTTPS and sends the record whole, credentials included, with the box off", async () => {
    const invoke = fakeHost(async (cmd) => {
      if (cmd === "settings_get") {
        return payload({ scheme: "https", host: "proxy.corp", port: 3128, username: "u", password: "p" });
      }
      return { ...payload(), message: "Proxy settings saved" };
    });
    render(<SettingsPage />);
    await waitFor(() => expect(screen.getByLabelText("Protocol")).toHaveValue("https"));
    expect(screen.getByLabelText("Host")).toBeDisabled();

    fireEvent.click(screen.getByRole("button", { name: "Save Proxy" }));
    expect(await screen.findByText("Proxy settings saved")).toBeInTheDocument();
    expect(invoke).toHaveBeenLastCalledWith("settings_set_proxy", {
      proxy: { enabled: false, scheme: "https", host: "proxy.corp", port: 3128, username: "u", password: "p" },
    });
  });

  it("says the stored proxy password has to be entered again until a save no longer reports it lost", async () => {
    fakeHost(async (cmd) =>
      cmd === "settings_get"
        ? { ...payload({ enabled: true, host: "proxy.lan", port: 3128, username: "ana" }), proxyPasswordUnreadable: true }
        : { ...payload({ enabled: true, host: "proxy.lan", port: 3128, username: "ana", password: "pw" }), message: "Proxy settings saved" },
    );
    render(<SettingsPage />);
    const note = await screen.findByTestId("proxy-password-lost");
    expect(note).toHaveTextContent("The stored proxy password could not be read on this computer. Enter it again and save the proxy.");
    expect(screen.getByLabelText("Password (optional)")).toHaveValue("");

    fireEvent.change(screen.getByLabelText("Password (optional)"), { target: { value: "pw" } });
    fireEvent.click(screen.getByRole("button", { name: "Save Proxy" }));
    expect(await screen.findByText("Proxy settings saved")).toBeInTheDocument();
    expect(screen.queryByTestId("proxy-password-lost")).toBeNull();
  });

  it("disables the proxy controls and Refresh while a test runs, then shows the outcome only", async () => {
    let finish: (ok: boolean) => void = () => {};
    fakeHost((cmd) => {
      if (cmd === "settings_test_proxy") {
        return new Promise((resolve, reject) => {
          finish = (ok) => (ok ? resolve("Reached somewhere") : reject("Could not reach somewhere"));
        });
      }
      return Promise.resolve(payload({ enabled: true, host: "127.0.0.1", port: 8080 }));
    });
    render(<SettingsPage />);
    await waitFor(() => expect(screen.getByLabelText("Port")).toHaveValue("8080"));

    for (const outcome of [true, false]) {
      fireEvent.click(screen.getByRole("button", { name: "Test Connection" }));
      expect(await screen.findByRole("button", { name: "Testing..." })).toBeDisabled();
      expect(screen.getByRole("button", { name: "Refresh" })).toBeDisabled();
      expect(screen.getByRole("button", { name: "Save Proxy" })).toBeDisabled();
      expect(screen.getByRole("checkbox")).toBeDisabled();
      expect(screen.getByRole("button", { name: "Save" })).toBeEnabled();
      expect(screen.getByRole("button", { name: "Reset to Default" })).toBeEnabled();
      finish(outcome);
      expect(await screen.findByText(outcome ? "Success" : "Failed")).toBeInTheDocument();
      expect(screen.queryByText(/somewhere/)).not.toBeInTheDocument();
    }
  });

  it("sends null for an empty folder field and drops letters typed into the port", async () => {
    const invoke = fakeHost(async (cmd) =>
      cmd === "settings_get" ? payload({ enabled: true }) : { ...payload(), message: "Database path updated successfully" },
    );
    render(<SettingsPage />);
    await waitFor(() => expect(screen.getByLabelText("Database folder path")).toHaveValue("/home/ana/.tobrisk"));
    fireEvent.change(screen.getByLabelText("Port"), { target: { value: "80a8" } });
    expect(screen.getByLabelText("Port")).toHaveValue("808");

    fireEvent.change(screen.getByLabelText("Database folder path"), { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("Database path updated successfully")).toBeInTheDocument();
    expect(invoke).toHaveBeenCalledWith("settings_set_db_path", { path: null });
    // The library of the new folder is counted for the status bar.
    expect(invoke.mock.calls.map(([cmd]) => cmd).slice(-2)).toEqual(["settings_set_db_path", "db_match_parts"]);
  });
});
