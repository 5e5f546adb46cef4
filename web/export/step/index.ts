// The STEP solid export's web surface.
export { exportStepSolidFromProject } from "./native";
export {
  defaultExportStepSolid,
  filterProjectForStepExport,
  handleExportStepSolid,
  type StepCanvasView,
  type StepExportMode,
} from "./stepExport";
export { StepExportDialog } from "./StepExportDialog";
export { useStepExport } from "./useStepExport";
