// What follows a write to the part library: the status bar's count is read again, and the open
// project's next library sync is due (its key names the library revision).
import { useWorkspaceStore } from "@/project/store";
import { refreshLibrarySize } from "@/project/librarySize";

/** After the library pages changed parts, or the library moved to another database folder. */
export function noteLibraryChanged(): Promise<void> {
  useWorkspaceStore.getState().noteLibraryChanged();
  return refreshLibrarySize();
}
