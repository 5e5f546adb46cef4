// The status bar's count of library parts, read as a count: reading every record to count them
// moved 31 MB through the bridge for a library of 100,000 parts, and held the host meanwhile.
import { useWorkspaceStore } from "@/project/store";

import { getLibraryPartsForKeys } from "./boardLibraryParts";

let lastAsked = 0;

/** Reads the number of library parts into the store; an answer overtaken by a later ask is dropped. */
export async function refreshLibrarySize(): Promise<void> {
  const asked = ++lastAsked;
  let count: number | null;
  try {
    count = (await getLibraryPartsForKeys([])).libraryCount;
  } catch {
    count = null;
  }
  if (asked === lastAsked) useWorkspaceStore.getState().setLibraryCount(count);
}
