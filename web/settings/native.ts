// The settings commands, as the pages call them.
import { invokeNative } from "@/shell/bridge";

import type { ProxySettings, RecentProjectEntry, SettingsPayload } from "./types";

export const DEFAULT_PROXY_SETTINGS: Readonly<ProxySettings> = Object.freeze({
  enabled: false,
  scheme: "http",
  host: "",
  port: 0,
  username: "",
  password: "",
});

export async function getDbSettings(): Promise<SettingsPayload> {
  return invokeNative<SettingsPayload>("settings_get");
}

export async function setDbPath(path: string | null | undefined): Promise<SettingsPayload> {
  return invokeNative<SettingsPayload>("settings_set_db_path", { path: path ?? null });
}

export async function setProxySettings(proxy: ProxySettings): Promise<SettingsPayload> {
  return invokeNative<SettingsPayload>("settings_set_proxy", { proxy });
}

export async function testProxySettings(proxy: ProxySettings): Promise<string> {
  return invokeNative<string>("settings_test_proxy", { proxy });
}

export async function touchRecentProject(path: string): Promise<RecentProjectEntry[]> {
  return invokeNative<RecentProjectEntry[]>("settings_touch_recent_project", { path });
}

export async function setActiveProjectPath(path: string | null | undefined): Promise<string | null> {
  return invokeNative<string | null>("settings_set_active_project_path", { path: path ?? null });
}
