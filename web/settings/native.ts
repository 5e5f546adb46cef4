// The settings commands, as the pages call them.
import { isWorkspaceProjectEntry } from "@/project/native";
import { invokeNative } from "@/shell/bridge";
import { type Guard, arrayOf, isBoolean, isNumber, isString, nullable, optional, recordOf } from "@/shell/guards";

import type { ProxySettings, RecentProjectEntry, SettingsPayload } from "./types";

export const DEFAULT_PROXY_SETTINGS: Readonly<ProxySettings> = Object.freeze({
  enabled: false,
  scheme: "http",
  host: "",
  port: 0,
  username: "",
  password: "",
});

export const isProxySettings: Guard<ProxySettings> = recordOf({
  enabled: isBoolean,
  scheme: isString,
  host: isString,
  port: isNumber,
  username: isString,
  password: isString,
});

export const isRecentProjectEntry: Guard<RecentProjectEntry> = recordOf({
  path: isString,
  name: isString,
  lastOpenedAt: isString,
});

const isRecentProjects = arrayOf(isRecentProjectEntry);

export const isSettingsPayload: Guard<SettingsPayload> = recordOf({
  activeProjectPath: nullable(isString),
  databaseFileName: isString,
  databasePath: isString,
  defaultDatabasePath: isString,
  message: optional(isString),
  proxy: isProxySettings,
  proxyPasswordUnreadable: optional(isBoolean),
  recentProjects: isRecentProjects,
  workspaceProjects: arrayOf(isWorkspaceProjectEntry),
});

export async function getDbSettings(): Promise<SettingsPayload> {
  return invokeNative("settings_get", isSettingsPayload);
}

export async function setDbPath(path: string | null | undefined): Promise<SettingsPayload> {
  return invokeNative("settings_set_db_path", isSettingsPayload, { path: path ?? null });
}

export async function setProxySettings(proxy: ProxySettings): Promise<SettingsPayload> {
  return invokeNative("settings_set_proxy", isSettingsPayload, { proxy });
}

export async function testProxySettings(proxy: ProxySettings): Promise<string> {
  return invokeNative("settings_test_proxy", isString, { proxy });
}

export async function touchRecentProject(path: string): Promise<RecentProjectEntry[]> {
  return invokeNative("settings_touch_recent_project", isRecentProjects, { path });
}

export async function setActiveProjectPath(path: string | null | undefined): Promise<string | null> {
  return invokeNative("settings_set_active_project_path", nullable(isString), { path: path ?? null });
}
