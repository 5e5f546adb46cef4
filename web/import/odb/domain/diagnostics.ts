// The ODB++ reader's vocabulary: rotation modes, progress stages, diagnostic codes and the
// preview result the worker hands back.
import type { ImportDiagnostic, OdbDiagnosticCode, OdbDiagnosticsSummary } from "@/import/diagnostics/types";
import type { PcbStats } from "@/import/idf/types";
import type { BoardHole, BoardOutlinePoint, BoardSide, GeoPoint } from "@/project/types";
import type { Stackup } from "@/project/stackup";

export type { OdbDiagnosticCode, OdbDiagnosticsSummary };

export type OdbRotationMode = "raw" | "cw" | "auto";

export type OdbPreviewStage =
  | "preview-start"
  | "read-bytes"
  | "bytes-loaded"
  | "zip-start"
  | "zip-done"
  | "tgz-start"
  | "gzip-start"
  | "gzip-done"
  | "tar-start"
  | "tar-progress"
  | "tar-done"
  | "tgz-done"
  | "archive-loaded"
  | "stackup-parsed"
  | "stackup-missing"
  | "step-selected"
  | "placement-found"
  | "drill-filtered"
  | "drill-parsed"
  | "pkg-map"
  | "parsed-components"
  | "components-built";

type RaisedByWorker = Exclude<OdbDiagnosticCode, "HEIGHT_COVERAGE_MISSING" | "VALUE_NOT_FINITE" | "UNITS_UNKNOWN" | "RECORD_UNREADABLE">;

export const ODB_DIAGNOSTICS: Readonly<Record<RaisedByWorker, { level: ImportDiagnostic["level"]; message: string }>> = {
  ARCHIVE_EMPTY: { level: "error", message: "Archive contains no readable entries." },
  ARCHIVE_TRAILING_DATA: { level: "warning", message: "Data after the end of the archive was ignored." },
  ARCHIVE_MEMBER_SKIPPED: { level: "warning", message: "An archive member was skipped for its name." },
  ARCHIVE_COUNT_MISMATCH: { level: "warning", message: "The archive's member count disagrees with its file table." },
  STACKUP_MISSING: { level: "warning", message: "No matrix/stackup file found; board thickness defaults to 0." },
  PLACEMENT_FILES_MISSING: {
    level: "error",
    message: "No placement candidate files found under steps/*/eda/data or layers/*/components.",
  },
  DRILL_HOLES_MISSING: { level: "warning", message: "No drill holes detected from ODB drill layers." },
  BOARD_OUTLINE_MISSING: { level: "warning", message: "No board outline detected from ODB layers." },
  PLACEMENT_PARSE_EMPTY: { level: "error", message: "Placement files were found but no component records were parsed." },
  COMPONENTS_EMPTY: { level: "error", message: "No components were produced for preview." },
  UNITS_NOT_STATED: { level: "info", message: "No file of the job states its units; lengths were read in inch, the ODB++ default." },
};

export function odbIssue(code: RaisedByWorker, detail?: string): ImportDiagnostic {
  const { level, message } = ODB_DIAGNOSTICS[code];
  return { level, code, message: detail ?? message };
}

/** A record dropped because a value of it is not a finite number within 1 km once in millimetres. */
export function notFiniteIssue(message: string): ImportDiagnostic {
  return { level: "warning", code: "VALUE_NOT_FINITE", message };
}

/** What a reader tells besides values out of reach: a unit it does not know, a record it cannot read. */
export type ReaderIssueCode = "UNITS_UNKNOWN" | "RECORD_UNREADABLE";

/** The issue of a reader's report: a unit word is a warning, an unreadable record an error. */
export function readerIssue(message: string, code?: ReaderIssueCode): ImportDiagnostic {
  if (code === undefined) return notFiniteIssue(message);
  return { level: code === "UNITS_UNKNOWN" ? "warning" : "error", code, message };
}

/** How a reader reports: the message, and the kind when it is not a value out of reach. */
export type ReaderReport = (message: string, code?: ReaderIssueCode) => void;

export function summarizeDiagnostics(issues: ImportDiagnostic[]): OdbDiagnosticsSummary {
  return {
    total: issues.length,
    warningCount: issues.filter((i) => i.level === "warning").length,
    errorCount: issues.filter((i) => i.level === "error").length,
    issues,
  };
}

export const EMPTY_ODB_DIAGNOSTICS_SUMMARY: Readonly<OdbDiagnosticsSummary> = Object.freeze({
  total: 0,
  warningCount: 0,
  errorCount: 0,
  issues: [],
});

export interface OdbPreviewComponent {
  packageType: string;
  partNumber: string;
  refDes: string;
  x: number;
  y: number;
  rotation: number;
  side: BoardSide;
  height?: number;
  footprint: string | null;
  description?: string;
  geometry: GeoPoint[][] | null;
  sizeX?: number;
  sizeY?: number;
  shapeHint?: "rect" | "circle";
  active: true;
  visible: true;
}

export interface OdbPreviewDebug {
  totalEntries: number;
  placementCandidateCount: number;
  matchedPlacementPaths: string[];
  extractedThickness: number | null;
  detectedUnit: "INCH" | "MM" | "UNKNOWN";
  sourceStep?: string;
  rotationMode: "raw" | "cw";
  rotationDecision: string;
  sourceApp?: string;
  diagnostics: OdbDiagnosticsSummary;
  /** Whether the archive holds a matrix/matrix or a steps folder; absent, it is not known. */
  holdsJob?: boolean;
}

export interface OdbPreviewResult {
  components: OdbPreviewComponent[];
  boardOutline: BoardOutlinePoint[][];
  boardSections: never[];
  drilledHoles: BoardHole[];
  pcbStats: PcbStats;
  stackup: Stackup | null;
  count: number;
  debug: OdbPreviewDebug;
}

/** The facts of the last import that the diagnostics dialog shows and its report carries. */
export interface OdbDiagnosticsMetadata {
  diagnosticsRunAt?: number;
  detectedUnit?: string;
  rotationMode?: string;
  rotationDecision?: string;
  sourceApp?: string;
  componentCount?: number;
  archiveEntryCount?: number;
  placementCandidateCount?: number;
  matchedPlacementFileCount?: number;
  stackupLayerCount?: number;
  boardWidth?: number;
  boardHeight?: number;
  boardThickness?: number;
  heightDirectPartCount?: number;
  heightLibraryOrDerivedPartCount?: number;
  heightMissingPartCount?: number;
  heightDirectInstanceCount?: number;
  heightLibraryOrDerivedInstanceCount?: number;
  heightMissingInstanceCount?: number;
}

export const ODB_METADATA_KEYS: readonly (keyof OdbDiagnosticsMetadata)[] = [
  "diagnosticsRunAt",
  "detectedUnit",
  "rotationMode",
  "rotationDecision",
  "sourceApp",
  "componentCount",
  "archiveEntryCount",
  "placementCandidateCount",
  "matchedPlacementFileCount",
  "stackupLayerCount",
  "boardWidth",
  "boardHeight",
  "boardThickness",
  "heightDirectPartCount",
  "heightLibraryOrDerivedPartCount",
  "heightMissingPartCount",
  "heightDirectInstanceCount",
  "heightLibraryOrDerivedInstanceCount",
  "heightMissingInstanceCount",
];
