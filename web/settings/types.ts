// The records the settings commands exchange with the pages.

export type ProxyScheme = "http" | "https" | "socks5" | "socks5h";

/** The proxy record as stored; `scheme` is free text until an address is built from it. */
export interface ProxySettings {
  enabled: boolean;
  scheme: string;
  host: string;
  port: number;
  username: string;
  password: string;
}

export interface RecentProjectEntry {
  path: string;
  name: string;
  lastOpenedAt: string;
}

import type { WorkspaceProjectEntry } from "@/project/native";

/** One entry of the workspace registry. */
export type WorkspaceProjectEntryRecord = WorkspaceProjectEntry;

export interface SettingsPayload {
  activeProjectPath: string | null;
  databaseFileName: string;
  databasePath: string;
  defaultDatabasePath: string;
  message?: string;
  proxy: ProxySettings;
  /** Present (true) when the stored proxy password could not be read and must be entered again. */
  proxyPasswordUnreadable?: boolean;
  recentProjects: RecentProjectEntry[];
  workspaceProjects: WorkspaceProjectEntryRecord[];
}
