// Bridge wrappers of the workspace registry commands.
import { invokeNative } from "@/shell/bridge";

export type WorkspaceProjectTouchReason = "opened" | "saved";

export interface WorkspaceProjectEntry {
  path: string;
  name: string;
  lastOpenedAt: string | null;
  lastSavedAt: string | null;
  sourceFormat: string | null;
  notes: string | null;
  tags: string[];
}

const orNull = <T>(v: T | null | undefined): T | null => (v === undefined || v === null ? null : v);

export async function touchWorkspaceProject(
  path: string,
  reason: WorkspaceProjectTouchReason,
): Promise<WorkspaceProjectEntry[]> {
  return invokeNative("workspace_touch_project", { path, reason });
}

export async function removeWorkspaceProject(path: string): Promise<WorkspaceProjectEntry[]> {
  return invokeNative("workspace_remove_project", { path });
}

export async function updateWorkspaceProjectMetadata(
  path: string,
  sourceFormat: string | null | undefined,
  notes: string | null | undefined,
  tags: string[],
): Promise<WorkspaceProjectEntry[]> {
  return invokeNative("workspace_update_project_metadata", {
    path,
    sourceFormat: orNull(sourceFormat),
    notes: orNull(notes),
    tags,
  });
}

export async function updateWorkspaceProjectSourceFormat(
  path: string,
  sourceFormat: string | null | undefined,
): Promise<WorkspaceProjectEntry[]> {
  return invokeNative("workspace_update_project_source_format", { path, sourceFormat: orNull(sourceFormat) });
}
