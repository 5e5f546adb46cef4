import { afterEach, describe, expect, it, vi } from "vitest";

import { EDITION } from "@/shell/edition";
import { updateRelease } from "@/testing/hostReplies";

import { checkLatestRelease } from "./native";
import { downloadTarget, formatPackageSize, formatPublishedDate, runUpdateCheck, serviceErrorMessage } from "./updateCheck";

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

function desktopHost(invoke: (cmd: string, args: Record<string, unknown>) => Promise<unknown>) {
  const fn = vi.fn(invoke);
  (globalThis as { window?: unknown }).window = { __TOBRISK_IPC__: { invoke: fn } };
  return fn;
}

describe("serviceErrorMessage", () => {
  it.each([
    ["a network failure", { code: "NETWORK_ERROR", message: "无法获取Fenwold版本信息：HTTP 500" }, "无法连接更新服务，请检查网络、代理和防火墙设置后重试。"],
    ["a bad signature", { code: "SIGNATURE_INVALID", message: "x" }, "签名校验失败，已拒绝该响应。可能是网络被劫持或使用了不受信任的代理，请更换网络环境后重试。"],
    ["an unreadable answer", { code: "INVALID_RESPONSE", message: "x" }, "服务器返回了无法识别的数据，请稍后重试。"],
    ["no release", { code: "RELEASE_NOT_FOUND", message: "x" }, "暂无可用的更新版本。"],
    ["an unknown code with a message", { code: "OTHER", message: "  trimmed message \n" }, "trimmed message"],
    ["a message only", { message: "only a message" }, "only a message"],
    ["a code that is an inherited name", { code: "toString", message: "own text" }, "own text"],
    ["a blank message", { code: "", message: "   " }, "操作失败，请稍后重试。"],
    ["a command error text", "  Command update_check_latest not found ", "Command update_check_latest not found"],
    ["an exception", new TypeError("Cannot read properties of undefined (reading 'invoke')"), "Cannot read properties of undefined (reading 'invoke')"],
    ["nothing usable", null, "操作失败，请稍后重试。"],
    ["a blank text", "  ", "操作失败，请稍后重试。"],
    ["an object without code or message", { reason: "x" }, "操作失败，请稍后重试。"],
  ])("shows %s", (_name, error, text) => {
    expect(serviceErrorMessage(error)).toBe(text);
  });
});

describe("formats", () => {
  it.each([
    [15_728_640, "15.0 MB"],
    [1_572_864, "1.5 MB"],
    [1, "0.0 MB"],
    [0, ""],
    [-5, ""],
    [null, ""],
    [undefined, ""],
  ])("package size %s is %j", (size, text) => {
    expect(formatPackageSize(size)).toBe(text);
  });

  it("writes a parsed date as the local calendar date and keeps other texts", () => {
    expect(formatPublishedDate("2025-03-14T12:00:00Z")).toBe("2025/3/14");
    expect(formatPublishedDate("2025-03-14")).toMatch(/^2025\/3\/1[34]$/);
    expect(formatPublishedDate("next spring")).toBe("next spring");
    expect(formatPublishedDate("")).toBe("");
    expect(formatPublishedDate(null)).toBe("");
  });

  it.each([
    ["https://dl.fenwold.com/Tobrisk-1.2.0.exe", "https://dl.fenwold.com/Tobrisk-1.2.0.exe"],
    ["http://mirror.example/t.exe", "http://mirror.example/t.exe"],
    [null, EDITION.websiteUrl],
    ["", EDITION.websiteUrl],
    ["file:///usr/bin/xterm", EDITION.websiteUrl],
    ["/usr/bin/xterm", EDITION.websiteUrl],
    ["javascript:alert(1)", EDITION.websiteUrl],
    ["HTTPS://upper.example/", EDITION.websiteUrl],
    [" https://space.example/", EDITION.websiteUrl],
  ])("downloads %j from %j", (url, target) => {
    expect(downloadTarget(url)).toBe(target);
  });
});

describe("the check", () => {
  it("outside the desktop host fails at once without calling anything", async () => {
    expect(await runUpdateCheck()).toEqual({ phase: "failed", message: "检查更新仅在 Tobrisk 桌面版中可用。" });
  });

  it("sends only the channel and maps the answer or the rejection", async () => {
    const info = updateRelease({ latestVersion: "1.2.0", updateAvailable: true });
    const invoke = desktopHost(async () => info);
    expect(await runUpdateCheck()).toEqual({ phase: "done", info });
    await checkLatestRelease(" beta ");
    expect(invoke.mock.calls).toEqual([
      ["update_check_latest", { channel: null }],
      ["update_check_latest", { channel: " beta " }],
    ]);

    desktopHost(async () => {
      throw { code: "RELEASE_NOT_FOUND", message: "暂无可用的更新版本。" };
    });
    expect(await runUpdateCheck()).toEqual({ phase: "failed", message: "暂无可用的更新版本。" });
  });
});
