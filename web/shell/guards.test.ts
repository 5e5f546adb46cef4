import { describe, expect, it } from "vitest";

import { isPartImportResult, isPartRecord } from "@/project/libraryRecordGuards";
import { isWorkspaceProjectEntry } from "@/project/native";
import { isSettingsPayload } from "@/settings/native";
import { partRecord, settingsPayload, updateRelease, workspaceEntry } from "@/testing/hostReplies";
import { isUpdateCheckResult } from "@/update/native";

import { type Guard, arrayOf, isByteReply, isNull, isString, nullable, optional, recordOf } from "./guards";

const part = partRecord({ description: "MCU", power: 0.5, rjc: 12, packageType: "QFN", height: 0.9 });
const entry = workspaceEntry({ lastSavedAt: "t", tags: ["x"] });
const settings = settingsPayload({ recentProjects: [{ path: "/p/a.brevix", name: "a", lastOpenedAt: "t" }], workspaceProjects: [entry] });
const update = updateRelease();

type Case = [name: string, guard: Guard<unknown>, value: unknown];

const valid: Case[] = [
  ["a dialog's path", nullable(isString), "/a.emn"],
  ["a cancelled dialog", nullable(isString), null],
  ["an absent optional key", recordOf({ message: optional(isString) }), {}],
  ["a record with a key it does not name", recordOf({ a: isNull }), { a: null, newer: 1 }],
  ["an empty list", arrayOf(isString), []],
  ["the desktop host's bytes", isByteReply, new Uint8Array([0, 255])],
  ["the array of byte values", isByteReply, [0, 127, 255]],
  ["a stored part", isPartRecord, part],
  ["an import's counts", isPartImportResult, { imported: 2, message: "Imported 2 parts", added: 1, replaced: 1 }],
  ["a registry entry", isWorkspaceProjectEntry, entry],
  ["the settings, with a message", isSettingsPayload, { ...settings, message: "Saved.", proxyPasswordUnreadable: true }],
  ["a check's answer", isUpdateCheckResult, update],
];

const shouldFail: Case[] = [
  ["a dialog's path that is a number", nullable(isString), 3],
  ["an absent dialog answer", nullable(isString), undefined],
  ["null for a record", recordOf({ a: optional(isNull) }), null],
  ["a list for a record", recordOf({ a: optional(isNull) }), []],
  ["a list with one wrong item", arrayOf(isString), ["a", 1]],
  ["a byte above 255", isByteReply, [0, 256]],
  ["a byte that is not whole", isByteReply, [1.5]],
  ["a byte given as text", isByteReply, ["1"]],
  ["a part without its number", isPartRecord, { ...part, partNumber: undefined }],
  ["a part whose power is text", isPartRecord, { ...part, power: "0.5" }],
  ["a part list", isPartRecord, [part]],
  ["counts without the replaced ones", isPartImportResult, { imported: 2, message: "", added: 2 }],
  ["an entry whose tags hold a number", isWorkspaceProjectEntry, { ...entry, tags: [1] }],
  ["settings with a broken recent entry", isSettingsPayload, { ...settings, recentProjects: [{ path: "/p" }] }],
  ["settings whose message is null", isSettingsPayload, { ...settings, message: null }],
  ["settings without a proxy", isSettingsPayload, { ...settings, proxy: undefined }],
  ["a check's answer without its version", isUpdateCheckResult, { ...update, latestVersion: undefined }],
  ["a check's answer of null", isUpdateCheckResult, null],
];

describe("reply guards", () => {
  it.each(valid)("admit %s", (_name, guard, value) => {
    expect(guard(value)).toBe(true);
  });

  it.each(shouldFail)("refuse %s", (_name, guard, value) => {
    expect(guard(value)).toBe(false);
  });
});
