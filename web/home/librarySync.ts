// Keeping the open project in step with the component library: the sync the Home page runs once
// per imported file, instance count and library revision (and on Refresh), and the write-back of
// one part.
import type { PartRecord, PartRecordInput } from "@/project/libraryRecords";
import { copyKeyedRecord, getOwn } from "@/project/keyed";
import type { WorkspaceStoreState } from "@/project/store";
import type { PcbProject } from "@/project/types";
import { errorText } from "@/shell/errorText";

import { boardMatchKeys, type BoardLibraryParts } from "../project/boardLibraryParts";
import { applyWriteBackRecord, buildWriteBackInput, matchProjectAndActivate, toLibraryMatchRecord } from "../project/matching";

type LogLevel = "info" | "success" | "error";

/** The part of the store the sync and the write-back use. */
export interface LibraryStore {
  getState: () => Pick<
    WorkspaceStoreState,
    "pcbProject" | "importedFileName" | "libraryRevision" | "lastLibrarySyncKey" | "setPcbProject" | "setLibraryCount" | "setLastLibrarySyncKey"
  >;
}

export interface LibrarySyncDeps {
  store: LibraryStore;
  getParts: () => Promise<PartRecord[]>;
  /**
   * The library's parts matching the given keys, and its size. When given, the sync asks for the
   * project's keys only, in place of `getParts` (which reads the whole library).
   */
  matchParts?: (keys: string[]) => Promise<BoardLibraryParts>;
  addLog: (message: string, level?: LogLevel) => void;
}

/**
 * The library's parts for the project: those its keys match (asked again for the keys of parts
 * that came while the first answer was on its way), or the whole library.
 */
async function libraryPartsForSync(project: PcbProject, deps: LibrarySyncDeps): Promise<BoardLibraryParts> {
  if (deps.matchParts === undefined) {
    const parts = await deps.getParts();
    return { parts, libraryCount: parts.length };
  }
  const asked = boardMatchKeys(project);
  const answer = await deps.matchParts(asked);
  const current = deps.store.getState().pcbProject;
  if (current === null || current === project) return answer;
  const known = new Set(asked);
  const missing = boardMatchKeys(current).filter((k) => !known.has(k));
  if (missing.length === 0) return answer;
  const more = await deps.matchParts(missing);
  return { parts: [...answer.parts, ...more.parts], libraryCount: more.libraryCount };
}

export function librarySyncKey(importedFileName: string, project: PcbProject, libraryRevision: number): string {
  return `${importedFileName}|${Object.keys(project.instances).length}|${libraryRevision}`;
}

/**
 * Matches the open project against the library's records of its part numbers. Unless forced, acts once per imported file
 * name, instance count and library revision, so coming back to the page with the same project
 * and an unchanged library leaves the user's edits alone. True when the project is in step with
 * the library.
 */
export async function syncProjectWithLibrary(force: boolean, deps: LibrarySyncDeps): Promise<boolean> {
  const { store, addLog } = deps;
  const { pcbProject, importedFileName, libraryRevision, lastLibrarySyncKey } = store.getState();
  if (!pcbProject || !importedFileName) return false;
  const key = librarySyncKey(importedFileName, pcbProject, libraryRevision);
  if (!force && key === lastLibrarySyncKey) return true;
  try {
    const { parts, libraryCount } = await libraryPartsForSync(pcbProject, deps);
    const state = store.getState();
    state.setLibraryCount(libraryCount);
    const records = parts.map(toLibraryMatchRecord);
    // Matched against the project current now: the user may have edited while the list came.
    const current = state.pcbProject;
    if (current) state.setPcbProject(matchProjectAndActivate(current, records));
    addLog(`[Library] Synced ${parts.length} records to current project.`, "info");
    store.getState().setLastLibrarySyncKey(key);
    return true;
  } catch (e) {
    console.error(e);
    addLog(`[Library] Sync skipped: ${errorText(e)}`, "error");
    return false;
  }
}

export interface WriteBackDeps {
  store: LibraryStore;
  batchGetParts: (partNumbers: string[]) => Promise<PartRecord[]>;
  upsertPart: (part: PartRecordInput) => Promise<PartRecord>;
}

/**
 * Stores one part's values in the library and marks the part a manual match. The stored `rja`,
 * which the project does not hold, is read first and sent back so the upsert keeps it. Fails with
 * the command's error text; the project is then left as it was.
 */
export async function updatePartLibrary(partId: string, deps: WriteBackDeps): Promise<void> {
  const project = deps.store.getState().pcbProject;
  if (!project || !partId) return;
  const input = buildWriteBackInput(project, partId);
  if (!input) return;
  const existing = (await deps.batchGetParts([input.partNumber])).find((r) => r.partNumber === input.partNumber);
  if (existing && existing.rja !== null && existing.rja !== undefined) input.rja = existing.rja;
  const stored = await deps.upsertPart(input);

  const state = deps.store.getState();
  const current = state.pcbProject;
  const part = current ? getOwn(current.parts, partId) : undefined;
  if (!current || !part) return;
  const parts = copyKeyedRecord(current.parts);
  parts[partId] = applyWriteBackRecord(part, stored);
  state.setPcbProject({ ...current, parts });
}
