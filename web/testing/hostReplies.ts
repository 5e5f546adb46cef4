// Whole records as the host answers them, for the tests' fake hosts: a test names the keys it
// cares about and the rest are plain defaults, so the answer passes the page's reply guards.
import type { PartRecord } from "@/project/libraryRecords";
import { PART_FIELDS, type StoredPartValues } from "@/project/partFields";
import type { WorkspaceProjectEntry } from "@/project/native";
import type { SettingsPayload } from "@/settings/types";
import type { UpdateCheckResult } from "@/update/native";

/** A stored part: the given keys, "U1" as its number, every other field null. */
export const partRecord = (over: Partial<PartRecord> = {}): PartRecord => ({
  id: 1,
  ...(Object.fromEntries(PART_FIELDS.map((f) => [f.library, "required" in f ? "U1" : null])) as StoredPartValues),
  createdAt: "2025-01-01 00:00:00",
  updatedAt: "2025-01-01 00:00:00",
  ...over,
});

export const workspaceEntry = (over: Partial<WorkspaceProjectEntry> = {}): WorkspaceProjectEntry => ({
  path: "/p/a.brevix",
  name: "a",
  lastOpenedAt: null,
  lastSavedAt: null,
  sourceFormat: null,
  notes: null,
  tags: [],
  ...over,
});

export const settingsPayload = (over: Partial<SettingsPayload> = {}): SettingsPayload => ({
  activeProjectPath: null,
  databaseFileName: "tobrisk.db",
  databasePath: "/db",
  defaultDatabasePath: "/db",
  proxy: { enabled: false, scheme: "http", host: "", port: 0, username: "", password: "" },
  recentProjects: [],
  workspaceProjects: [],
  ...over,
});

export const updateRelease = (over: Partial<UpdateCheckResult> = {}): UpdateCheckResult => ({
  currentVersion: "1.1.0",
  latestVersion: "1.2.0",
  updateAvailable: true,
  upgradeRequired: false,
  channel: "stable",
  notes: "",
  publishedAt: null,
  downloadUrl: null,
  filename: null,
  sha256: null,
  size: null,
  minSupportedVersion: null,
  ...over,
});
