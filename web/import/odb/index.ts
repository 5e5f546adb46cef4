// What the rest of the program reads of an ODB++ job, through the import's own readers: the
// matrix, the board step, where the job lies in its archive and a layer's features files. The
// exports read the job here, so they see the layers and the step the import saw.
export { findOdbMatrix, readOdbBoardLayers, type OdbMatrixLayer } from "./readers/matrix";
export { chooseOdbStep, isOdbStep, layerFeatureEntries, odbJobFolder, odbStepNames, placementCandidateStep, resolveOdbStep } from "./readers/job";
export { selectMainStep } from "./browser/steps";
export { isDrillLayerName } from "./readers/drill";
export { placementFileSide } from "./readers/cmpRecords";
export { unitsWord, type OdbJobUnit } from "./readers/text";
