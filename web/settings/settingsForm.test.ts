import { describe, expect, it } from "vitest";

import { DEFAULT_PROXY_SETTINGS } from "./native";
import { applySettingsPayload, formScheme, portDigits, proxyRecordFromForm } from "./settingsForm";

describe("formScheme", () => {
  it.each([
    ["http", "http"],
    ["https", "https"],
    [" HTTPS ", "https"],
    ["socks5", "socks5"],
    ["Socks5H", "socks5h"],
    ["", "http"],
    ["socks4", "http"],
    [undefined, "http"],
    [42, "http"],
  ])("shows the stored scheme %j as %s", (stored, shown) => {
    expect(formScheme(stored)).toBe(shown);
  });
});

describe("applySettingsPayload", () => {
  it("copies a full reply", () => {
    const v = applySettingsPayload({
      databasePath: "/mnt/lib",
      defaultDatabasePath: "/home/ana/.tobrisk",
      databaseFileName: "tobrisk.db",
      proxy: { enabled: true, scheme: "socks5h", host: "h", port: 1080, username: "u", password: "p" },
    });
    expect(v).toEqual({
      folderText: "/mnt/lib",
      defaultFolder: "/home/ana/.tobrisk",
      fileName: "tobrisk.db",
      proxy: { enabled: true, scheme: "socks5h", host: "h", port: 1080, username: "u", password: "p" },
      portText: "1080",
    });
  });

  it.each([
    ["nothing", undefined],
    ["an empty object", {}],
    ["wrong kinds", { databasePath: 3, proxy: { enabled: "true", port: "80", host: null } }],
  ])("falls back to the initial values for %s", (_name, payload) => {
    expect(applySettingsPayload(payload)).toEqual({
      folderText: "",
      defaultFolder: "",
      fileName: "tobrisk.db",
      proxy: { ...DEFAULT_PROXY_SETTINGS },
      portText: "",
    });
  });
});

describe("proxyRecordFromForm", () => {
  it.each([
    ["8080", 8080],
    [" 3128 ", 3128],
    ["", 0],
    ["0", 0],
    ["70000", 70000],
  ])("reads the port text %j as %d", (text, port) => {
    expect(proxyRecordFromForm({ ...DEFAULT_PROXY_SETTINGS, host: "h" }, text)).toEqual({
      ...DEFAULT_PROXY_SETTINGS,
      host: "h",
      port,
    });
  });

  it("keeps only digits while typing", () => {
    expect(portDigits("8a0-8 0x")).toBe("8080");
  });
});
