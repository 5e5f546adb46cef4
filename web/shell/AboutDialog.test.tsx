// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";

const toasts = vi.hoisted(() => ({ error: vi.fn() }));
vi.mock("@/shell/toast", () => ({ toast: { error: toasts.error } }));

import { AboutDialog } from "./AboutDialog";
import { EDITION } from "./edition";
import { HostError } from "./hostError";

function renderAbout() {
  const onOpenChange = vi.fn();
  const openUpdateDialog = vi.fn();
  render(<AboutDialog open onOpenChange={onOpenChange} openUpdateDialog={openUpdateDialog} />);
  return { onOpenChange, openUpdateDialog };
}

afterEach(() => {
  cleanup();
  delete window.__TOBRISK_IPC__;
  toasts.error.mockReset();
  vi.restoreAllMocks();
});

describe("the About dialog", () => {
  it("shows the title, the description, the version and the company name twice", () => {
    renderAbout();
    const dialog = screen.getByRole("dialog");
    expect(dialog).toHaveTextContent("About Tobrisk");
    expect(screen.getByAltText("Tobrisk logo")).toHaveAttribute("src", "/logo.svg");
    expect(dialog).toHaveTextContent(EDITION.copy.aboutBody);
    expect(dialog).toHaveTextContent("版本");
    expect(screen.getByText("v1.1.0")).toBeInTheDocument();
    expect(screen.getAllByText("Fenwold")).toHaveLength(2);
    const link = screen.getByRole("link", { name: "访问Fenwold官网" });
    expect(link).toHaveAttribute("href", EDITION.websiteUrl);
    expect(link).toHaveAttribute("target", "_blank");
    expect(link.getAttribute("rel")).toContain("noreferrer");
  });

  it("closes itself before opening the update dialog", async () => {
    const { onOpenChange, openUpdateDialog } = renderAbout();
    await userEvent.click(screen.getByRole("button", { name: "检查更新" }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(openUpdateDialog).toHaveBeenCalledTimes(1);
    expect(onOpenChange.mock.invocationCallOrder[0]).toBeLessThan(openUpdateDialog.mock.invocationCallOrder[0]);
  });

  it.each([["the footer button", "关闭"], ["the corner button", "Close"]])("closes with %s", async (_name, label) => {
    const { onOpenChange } = renderAbout();
    await userEvent.click(screen.getByRole("button", { name: label }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("closes with the Escape key", async () => {
    const { onOpenChange } = renderAbout();
    await userEvent.keyboard("{Escape}");
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("inside the desktop host opens the web address through the native side", async () => {
    const invoke = vi.fn(async () => null);
    window.__TOBRISK_IPC__ = { invoke };
    const { onOpenChange } = renderAbout();
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    fireEvent(screen.getByRole("link", { name: "访问Fenwold官网" }), click);
    expect(click.defaultPrevented).toBe(true);
    await waitFor(() => expect(invoke).toHaveBeenCalledWith("fs_open_path", { path: EDITION.websiteUrl }));
    expect(toasts.error).not.toHaveBeenCalled();
    expect(onOpenChange).not.toHaveBeenCalled();
  });

  it("shows a toast and stays open when the system cannot open the address", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    window.__TOBRISK_IPC__ = { invoke: async () => Promise.reject("No application is registered for https") };
    const { onOpenChange } = renderAbout();
    await userEvent.click(screen.getByRole("link", { name: "访问Fenwold官网" }));
    await waitFor(() => expect(toasts.error).toHaveBeenCalledWith("无法打开官网"));
    expect(error).toHaveBeenCalledWith("Open company website failed:", new HostError("fs_open_path", "No application is registered for https"));
    expect(onOpenChange).not.toHaveBeenCalled();
  });

  it("in a plain browser leaves the link to the browser", () => {
    renderAbout();
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    fireEvent(screen.getByRole("link", { name: "访问Fenwold官网" }), click);
    expect(click.defaultPrevented).toBe(false);
  });
});
