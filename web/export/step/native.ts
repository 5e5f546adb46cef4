// The native STEP export command: the project goes over as JSON; the answer is null once the
// file is written, else a rejection with the command's message.
import { invokeNative } from "@/shell/bridge";
import type { PcbProject } from "@/project/types";

export async function exportStepSolidFromProject(project: PcbProject, outputPath: string): Promise<null> {
  return invokeNative<null>("export_step_solid_from_project", { project, outputPath });
}
