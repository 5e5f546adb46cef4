import { afterEach, describe, expect, it, vi } from "vitest";

import { invokeNative, isDesktopHost } from "./bridge";

describe("invokeNative", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it("is outside the desktop host when no bridge global exists", async () => {
    vi.stubGlobal("window", {});
    expect(isDesktopHost()).toBe(false);
    await expect(invokeNative("settings_get")).rejects.toBeInstanceOf(TypeError);
  });

  it("hands the command and an empty object to the host and returns its answer unchanged", async () => {
    const invoke = vi.fn(async () => ({ databaseFileName: "tobrisk.db" }));
    vi.stubGlobal("window", { __TOBRISK_IPC__: { invoke } });
    expect(isDesktopHost()).toBe(true);
    await expect(invokeNative("settings_get")).resolves.toEqual({ databaseFileName: "tobrisk.db" });
    expect(invoke).toHaveBeenCalledWith("settings_get", {});
  });

  it("rejects with the host's failure value as it came", async () => {
    vi.stubGlobal("window", { __TOBRISK_IPC__: { invoke: async () => Promise.reject("Source file does not exist") } });
    await expect(invokeNative("fs_copy_file", { sourcePath: "a", destPath: "b" })).rejects.toBe(
      "Source file does not exist",
    );
  });
});
