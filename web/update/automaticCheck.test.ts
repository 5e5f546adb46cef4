import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const toasts = vi.hoisted(() => ({ info: vi.fn() }));
vi.mock("@/shell/toast", () => ({ toast: { info: toasts.info } }));

import { AUTOMATIC_CHECK_DELAY_MS, scheduleAutomaticUpdateCheck } from "./automaticCheck";
import { updateRelease } from "@/testing/hostReplies";

function desktopHost(answer: () => Promise<unknown>) {
  const invoke = vi.fn((_cmd: string, _args: Record<string, unknown>) => answer());
  (globalThis as { window?: unknown }).window = { __TOBRISK_IPC__: { invoke } };
  return invoke;
}

const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  toasts.info.mockReset();
  delete (globalThis as { window?: unknown }).window;
});

describe("the automatic update check", () => {
  it("checks once, 8 seconds after the bar mounts, and offers a newer release in a toast", async () => {
    const invoke = desktopHost(async () => updateRelease({ updateAvailable: true, latestVersion: "1.2.0" }));
    const openDialog = vi.fn();
    scheduleAutomaticUpdateCheck(openDialog);
    await vi.advanceTimersByTimeAsync(AUTOMATIC_CHECK_DELAY_MS - 1);
    expect(invoke).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await flush();
    expect(invoke.mock.calls).toEqual([["update_check_latest", { channel: null }]]);
    expect(toasts.info).toHaveBeenCalledTimes(1);
    const [title, options] = toasts.info.mock.calls[0];
    expect(title).toBe("Tobrisk 有新版本 v1.2.0");
    expect(options.description).toBe("点击查看更新内容并下载。");
    expect(options.action.label).toBe("查看");
    options.action.onClick();
    expect(openDialog).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["no newer release", async () => updateRelease({ updateAvailable: false, upgradeRequired: true, latestVersion: "1.1.0" })],
    ["a failed check", async () => Promise.reject({ code: "NETWORK_ERROR", message: "x" })],
    ["a malformed answer", async () => null],
  ])("stays silent for %s", async (_name, answer) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    desktopHost(answer);
    scheduleAutomaticUpdateCheck(vi.fn());
    await vi.advanceTimersByTimeAsync(AUTOMATIC_CHECK_DELAY_MS);
    await flush();
    expect(toasts.info).not.toHaveBeenCalled();
    expect(error).not.toHaveBeenCalled();
  });

  it("never checks when the bar goes before the timer, and never toasts after it has gone", async () => {
    const early = desktopHost(async () => updateRelease({ updateAvailable: true, latestVersion: "2.0.0" }));
    scheduleAutomaticUpdateCheck(vi.fn())();
    await vi.advanceTimersByTimeAsync(AUTOMATIC_CHECK_DELAY_MS * 2);
    expect(early).not.toHaveBeenCalled();

    let answer: (v: unknown) => void = () => {};
    const late = desktopHost(() => new Promise((resolve) => (answer = resolve)));
    const cancel = scheduleAutomaticUpdateCheck(vi.fn());
    await vi.advanceTimersByTimeAsync(AUTOMATIC_CHECK_DELAY_MS);
    expect(late).toHaveBeenCalledTimes(1);
    cancel();
    answer({ updateAvailable: true, latestVersion: "2.0.0" });
    await flush();
    expect(toasts.info).not.toHaveBeenCalled();
  });

  it("does not start outside the desktop host", async () => {
    const cancel = scheduleAutomaticUpdateCheck(vi.fn());
    expect(vi.getTimerCount()).toBe(0);
    cancel();
  });
});
