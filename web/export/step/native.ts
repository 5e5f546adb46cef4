// The native STEP export commands. The project goes over as JSON; the answer, once the file is
// written, is what the export has to tell (how many components stand as boxes, and which), else
// a rejection with the command's message. The reply is read by `boxedPartsOf`, which takes any
// value. An export sent with an id can be asked to stop by that id while it runs.
import { invokeNative } from "@/shell/bridge";
import { isAnyReply } from "@/shell/guards";
import type { PcbProject } from "@/project/types";

export async function exportStepSolidFromProject(project: PcbProject, outputPath: string, exportId?: string): Promise<unknown> {
  return invokeNative("export_step_solid_from_project", isAnyReply, exportId ? { project, outputPath, exportId } : { project, outputPath });
}

/** Asks the export sent with `exportId` to stop; it then fails with "STEP export cancelled". */
export async function cancelStepExport(exportId: string): Promise<unknown> {
  return invokeNative("cancel_step_export", isAnyReply, { exportId });
}
