// Bridge wrappers of the workspace registry commands.
import { invokeNative, orNull } from "@/shell/bridge";
import { type Guard, arrayOf, isString, nullable, recordOf } from "@/shell/guards";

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

export const isWorkspaceProjectEntry: Guard<WorkspaceProjectEntry> = recordOf({
  path: isString,
  name: isString,
  lastOpenedAt: nullable(isString),
  lastSavedAt: nullable(isString),
  sourceFormat: nullable(isString),
  notes: nullable(isString),
  tags: arrayOf(isString),
});

/** Every registry command answers the registry as it stands after the change. */
const isRegistry = arrayOf(isWorkspaceProjectEntry);

export async function touchWorkspaceProject(
  path: string,
  reason: WorkspaceProjectTouchReason,
): Promise<WorkspaceProjectEntry[]> {
  return invokeNative("workspace_touch_project", isRegistry, { path, reason });
}

export async function removeWorkspaceProject(path: string): Promise<WorkspaceProjectEntry[]> {
  return invokeNative("workspace_remove_project", isRegistry, { path });
}

export async function updateWorkspaceProjectMetadata(
  path: string,
  sourceFormat: string | null | undefined,
  notes: string | null | undefined,
  tags: string[],
): Promise<WorkspaceProjectEntry[]> {
  return invokeNative("workspace_update_project_metadata", isRegistry, {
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
  return invokeNative("workspace_update_project_source_format", isRegistry, { path, sourceFormat: orNull(sourceFormat) });
}
