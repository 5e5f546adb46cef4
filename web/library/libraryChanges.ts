// What follows a write to the part library: the status bar's count is read again, and the open
// project's next library sync is due (its key names the library revision).
import { useWorkspaceStore } from "@/project/store";

import { getParts } from "./native";

let lastAsked = 0;

/** Reads the number of library parts into the store; an answer overtaken by a later ask is dropped. */
export async function refreshLibraryCount(): Promise<void> {
  const asked = ++lastAsked;
  let count: number | null;
  try {
    const parts = await getParts(null);
    count = Array.isArray(parts) ? parts.length : null;
  } catch {
    count = null;
  }
  if (asked === lastAsked) useWorkspaceStore.getState().setLibraryCount(count);
}

/** After the library pages changed parts, or the library moved to another database folder. */
export function noteLibraryChanged(): Promise<void> {
  useWorkspaceStore.getState().noteLibraryChanged();
  return refreshLibraryCount();
}
