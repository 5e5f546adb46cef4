// Board import: the IDF readers and the coded import diagnostics.

export type {
  DiagnosticLevel,
  EmnDiagnosticCode,
  EmpDiagnosticCode,
  ImportDiagnostic,
  OdbDiagnosticCode,
  OdbDiagnosticsSummary,
} from "./diagnostics/types";
export {
  EMN_DIAGNOSTIC_LEVELS,
  EMN_DIAGNOSTIC_SUGGESTIONS,
  EMP_DIAGNOSTIC_LEVELS,
  EMP_DIAGNOSTIC_SUGGESTIONS,
} from "./diagnostics/types";
export type { DiagnosticsGroup, DiagnosticsReport } from "./diagnostics/report";
export { buildEmnDiagnosticsReport, buildEmpDiagnosticsReport, EMPTY_DIAGNOSTICS_REPORT } from "./diagnostics/report";
export type { IdfDiagnosticsExportPayload, IdfDiagnosticsPayloadInput } from "./diagnostics/idfPayload";
export { buildIdfDiagnosticsExportPayload, IDF_DIAGNOSTICS_SCHEMA_VERSION } from "./diagnostics/idfPayload";

export type {
  BoardOutlinePoint,
  BoardOutlineSectionResult,
  BoardSide,
  DrilledHoleRecord,
  EmnParseResult,
  EmnPlacement,
  EmnSectionKey,
  EmnSectionOwners,
  EmnSections,
  EmpDefinition,
  EmpParseResult,
  GeoPoint,
  HolePlating,
  IdfArcCenter,
  IdfLocationRecord,
  IdfOwner,
  ParsedDrilledHole,
  PcbStats,
  PlacementStatus,
} from "./idf/types";
export { computeIdfArcCenter } from "@/project/contour";
export { formatIdfNumber, leadingInteger, leadingNumber, splitIdfLines, toIdfNumber, tokenizeIdfRecord } from "./idf/fields";
export { decodeIdfText } from "./idf/decode";
export type { IdfHeaderInfo } from "./idf/header";
export { readIdfHeaderInfo, readIdfUnitWord, readIdfVersion } from "./idf/header";
export { formatDrilledHoleLine, normalizeDrilledHoleLines, parseDrilledHoleLine, parseDrilledHolesSectionDetailed } from "./idf/holes";
export { calculateBoardStats, outlineLoopsToIdfLines, parseBoardOutlineSectionDetailed } from "./idf/outline";
export { EMN_DIRECTIVES, parseEmn, resolveSectionOwner, scanEmnSections } from "./idf/emn";
export {
  normalizeIdfSide,
  normalizePlacementStatus,
  parseEmnLocationLine,
  parseEmnPlacements,
  PLACEMENT_STATUSES,
} from "./idf/placement";
export type { EmpDefinitionRecord } from "./idf/emp";
export { parseEmp, parseEmpDefinitionLine, parseEmpDetailed, parseEmpPartGeometry } from "./idf/emp";

export type { EmpPartData } from "./idf/project";
export {
  applyEmpPartData,
  buildProjectFromIdf,
  collectEmpPartData,
  emnThicknessMm,
  emnThicknessText,
  idfPartKey,
  idfPartKeyPart,
} from "./idf/project";
export type {
  IdfFileIo,
  IdfFilePair,
  IdfImportDeps,
  IdfNotifier,
  IdfProjectBuild,
  IdfTextFile,
  ImportLogLevel,
  LibraryMatchOutcome,
} from "./idf/importFlow";
export {
  buildIdfProjectFromTexts,
  empPathCandidates,
  idfTextFile,
  loadIdfFilePairFromEmnPath,
  matchIdfProjectToLibrary,
  openIdfFilePair,
  pickAndOpenIdfFilePair,
  resolveEmpPath,
  runIdfImport,
} from "./idf/importFlow";
