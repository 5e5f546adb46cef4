import { afterEach, describe, expect, it, vi } from "vitest";

import { addMenuLog } from "./menuLogger";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("the menu bar's logger", () => {
  it.each([
    ["info", "log", undefined],
    ["info", "log", "info"],
    ["success", "info", "success"],
    ["error", "error", "error"],
  ] as const)("writes a %s line to console.%s and appends it to the log file", async (level, channel, given) => {
    const invoke = vi.fn(async () => null);
    vi.stubGlobal("window", { __TOBRISK_IPC__: { invoke } });
    const spies = { log: vi.spyOn(console, "log"), info: vi.spyOn(console, "info"), error: vi.spyOn(console, "error") };
    for (const s of Object.values(spies)) s.mockImplementation(() => {});
    addMenuLog("[STEP] STEP solid exported: /tmp/a.step", given);
    expect(spies[channel]).toHaveBeenCalledWith(`[${level}] [STEP] STEP solid exported: /tmp/a.step`);
    for (const [name, spy] of Object.entries(spies)) if (name !== channel) expect(spy).not.toHaveBeenCalled();
    await vi.waitFor(() =>
      expect(invoke).toHaveBeenCalledWith("fs_append_log", { level, message: "[STEP] STEP solid exported: /tmp/a.step" }),
    );
  });

  it("returns at once and stays silent when the log write fails", async () => {
    let reject: (e: unknown) => void = () => {};
    vi.stubGlobal("window", { __TOBRISK_IPC__: { invoke: () => new Promise((_, r) => (reject = r)) } });
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(addMenuLog("hello")).toBeUndefined();
    await Promise.resolve();
    reject("No such file or directory (os error 2)");
    await new Promise((r) => setTimeout(r, 0));
    expect(log).toHaveBeenCalledTimes(1);
    expect(error).not.toHaveBeenCalled();
  });
});
