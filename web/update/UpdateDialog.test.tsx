// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { EDITION } from "@/shell/edition";
import { updateRelease } from "@/testing/hostReplies";

import { UpdateDialog } from "./UpdateDialog";

const release = updateRelease;

/** A desktop host whose answers the test hands out one by one. */
function desktopHost(openPath: (path: string) => Promise<unknown> = async () => null) {
  const pending: Array<{ resolve: (v: unknown) => void; reject: (e: unknown) => void }> = [];
  const invoke = vi.fn((cmd: string, args: Record<string, unknown>) => {
    if (cmd === "fs_open_path") return openPath(args.path as string);
    return new Promise((resolve, reject) => pending.push({ resolve, reject }));
  });
  window.__TOBRISK_IPC__ = { invoke };
  const answer = async (value: unknown, ok = true) => {
    await waitFor(() => expect(pending.length).toBeGreaterThan(0));
    const next = pending.shift()!;
    await act(async () => (ok ? next.resolve(value) : next.reject(value)));
  };
  const checks = () => invoke.mock.calls.filter(([cmd]) => cmd === "update_check_latest").length;
  return { invoke, answer, checks };
}

function Harness() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        open-dialog
      </button>
      <UpdateDialog open={open} onOpenChange={setOpen} />
    </>
  );
}

const body = () => screen.getByTestId("update-body");
const openDialog = () => fireEvent.click(screen.getByRole("button", { name: "open-dialog" }));

afterEach(() => {
  cleanup();
  delete window.__TOBRISK_IPC__;
  vi.restoreAllMocks();
});

describe("UpdateDialog", () => {
  it("shows the checking text, then the latest-version line only when nothing is newer", async () => {
    const host = desktopHost();
    render(<Harness />);
    openDialog();
    expect(screen.getByRole("dialog")).toHaveTextContent("检查更新");
    expect(screen.getByRole("dialog")).toHaveTextContent("当前版本 v1.1.0");
    expect(body()).toHaveTextContent("正在检查更新…");
    expect(screen.getByRole("button", { name: "重新检查" })).toBeDisabled();
    await host.answer(release({ latestVersion: "1.1.0", updateAvailable: false, upgradeRequired: true, notes: "n" }));
    expect(body()).toHaveTextContent(/^已是最新版本 v1\.1\.0$/);
    expect(screen.queryByRole("button", { name: "前往下载" })).toBeNull();
    expect(host.invoke).toHaveBeenCalledWith("update_check_latest", { channel: null });
  });

  it("shows a newer release with its badges, date, notes, package and digest", async () => {
    const host = desktopHost();
    render(<Harness />);
    openDialog();
    await host.answer(
      release({
        upgradeRequired: true,
        publishedAt: "2025-03-14T12:00:00Z",
        notes: "line 1\n  line 2",
        filename: "Tobrisk-1.2.0.exe",
        size: 15_728_640,
        sha256: "ab12cd",
      }),
    );
    const text = body().textContent;
    expect(text).toContain("发现新版本");
    expect(text).toContain("v1.2.0");
    expect(text).toContain("建议尽快升级");
    expect(text).toContain("发布于 2025/3/14");
    expect(screen.getByTestId("update-notes").textContent).toBe("line 1\n  line 2");
    expect(text).toContain("安装包：Tobrisk-1.2.0.exe（15.0 MB）");
    expect(text).toContain("SHA-256：ab12cd");
    expect(screen.getByRole("button", { name: "前往下载" })).toBeInTheDocument();
  });

  it("leaves out what the release does not have", async () => {
    const host = desktopHost();
    render(<Harness />);
    openDialog();
    await host.answer(release({ filename: "t.exe", size: 0, publishedAt: "soon" }));
    const text = body().textContent;
    expect(text).toContain("安装包：t.exe");
    expect(text).not.toContain("（");
    expect(text).toContain("发布于 soon");
    expect(text).not.toContain("建议尽快升级");
    expect(text).not.toContain("SHA-256");
    expect(screen.queryByTestId("update-notes")).toBeNull();
  });

  it("shows a failure's fixed text and checks again on Recheck", async () => {
    const host = desktopHost();
    render(<Harness />);
    openDialog();
    await host.answer({ code: "SIGNATURE_INVALID", message: "native text" }, false);
    expect(body()).toHaveTextContent("签名校验失败，已拒绝该响应。");
    fireEvent.click(screen.getByRole("button", { name: "重新检查" }));
    expect(body()).toHaveTextContent("正在检查更新…");
    expect(screen.getByRole("button", { name: "重新检查" })).toBeDisabled();
    await host.answer(release({ updateAvailable: false }));
    expect(body()).toHaveTextContent("已是最新版本 v1.2.0");
    expect(host.checks()).toBe(2);
  });

  it("drops an answer that arrives after the dialog closed and checks afresh on reopening", async () => {
    const host = desktopHost();
    render(<Harness />);
    openDialog();
    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await host.answer(release());
    openDialog();
    expect(body()).toHaveTextContent("正在检查更新…");
    await host.answer(release({ latestVersion: "1.3.0", updateAvailable: false }));
    expect(body()).toHaveTextContent("已是最新版本 v1.3.0");
    expect(host.checks()).toBe(2);
  });

  it.each([
    ["the manifest's https address", "https://dl.fenwold.com/t.exe", "https://dl.fenwold.com/t.exe"],
    ["the product page without an address", null, EDITION.websiteUrl],
    ["the product page for a file address", "file:///usr/bin/xterm", EDITION.websiteUrl],
  ])("Download opens %s and the dialog stays", async (_name, url, target) => {
    const opened: string[] = [];
    const host = desktopHost(async (path) => opened.push(path));
    render(<Harness />);
    openDialog();
    await host.answer(release({ downloadUrl: url }));
    fireEvent.click(screen.getByRole("button", { name: "前往下载" }));
    await waitFor(() => expect(opened).toEqual([target]));
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });

  it("a failed open shows its text", async () => {
    const host = desktopHost(async () => {
      throw "No application is registered";
    });
    render(<Harness />);
    openDialog();
    await host.answer(release({ downloadUrl: "https://dl.fenwold.com/t.exe" }));
    fireEvent.click(screen.getByRole("button", { name: "前往下载" }));
    await waitFor(() => expect(body()).toHaveTextContent("打开下载链接失败：No application is registered"));
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });

  it("in a plain browser says it works in the desktop program only and calls nothing", async () => {
    render(<Harness />);
    openDialog();
    await waitFor(() => expect(body()).toHaveTextContent("检查更新仅在 Tobrisk 桌面版中可用。"));
    expect(screen.getByRole("button", { name: "重新检查" })).toBeEnabled();
  });
});
