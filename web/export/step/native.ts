// The native STEP export command: the project goes over as JSON; the answer, once the file is
// written, is what the export has to tell (how many components stand as boxes), else a rejection
// with the command's message. The reply is read by `boxedPartsOf`, which takes any value.
import { invokeNative } from "@/shell/bridge";
import { isAnyReply } from "@/shell/guards";
import type { PcbProject } from "@/project/types";

export async function exportStepSolidFromProject(project: PcbProject, outputPath: string): Promise<unknown> {
  return invokeNative("export_step_solid_from_project", isAnyReply, { project, outputPath });
}
