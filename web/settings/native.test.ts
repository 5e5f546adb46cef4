// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import { HostError } from "@/shell/hostError";
import { settingsPayload } from "@/testing/hostReplies";

import * as native from "./native";

describe("settings bridge wrappers", () => {
  afterEach(() => {
    delete window.__TOBRISK_IPC__;
  });

  const proxy = { ...native.DEFAULT_PROXY_SETTINGS, enabled: true, host: "h", port: 1 };
  const payload = settingsPayload({ message: "answer" });
  const recent = [{ path: "/p", name: "p", lastOpenedAt: "answer" }];
  it.each([
    ["getDbSettings", () => native.getDbSettings(), "settings_get", {}, payload],
    ["setDbPath with a path", () => native.setDbPath("/x"), "settings_set_db_path", { path: "/x" }, payload],
    ["setDbPath without one", () => native.setDbPath(undefined), "settings_set_db_path", { path: null }, payload],
    ["setProxySettings", () => native.setProxySettings(proxy), "settings_set_proxy", { proxy }, payload],
    ["testProxySettings", () => native.testProxySettings(proxy), "settings_test_proxy", { proxy }, "answer"],
    ["touchRecentProject", () => native.touchRecentProject("/p"), "settings_touch_recent_project", { path: "/p" }, recent],
    ["setActiveProjectPath", () => native.setActiveProjectPath(null), "settings_set_active_project_path", { path: null }, "answer"],
  ])("%s calls its command with its keys", async (_name, run, cmd, args, answer) => {
    const invoke = vi.fn().mockResolvedValue(answer);
    window.__TOBRISK_IPC__ = { invoke };
    await expect(run()).resolves.toBe(answer);
    expect(invoke).toHaveBeenCalledWith(cmd, args);
  });

  it("rejects with the command's text unchanged, as a HostError", async () => {
    window.__TOBRISK_IPC__ = { invoke: vi.fn().mockRejectedValue("Proxy port is required") };
    await expect(native.testProxySettings(proxy)).rejects.toEqual(new HostError("settings_test_proxy", "Proxy port is required"));
  });

  it("has the default proxy record", () => {
    expect(native.DEFAULT_PROXY_SETTINGS).toEqual({
      enabled: false, scheme: "http", host: "", port: 0, username: "", password: "",
    });
  });
});
