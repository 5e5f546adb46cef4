// Coded import diagnostics: the records every board reader reports, and the suggestion tables
// the diagnostics report attaches to grouped issues.

export type DiagnosticLevel = "info" | "warning" | "error";

/** One problem met in a source file. Keys are built in this order so the JSON reads the same way. */
export interface ImportDiagnostic {
  level: DiagnosticLevel;
  code: string;
  message: string;
  /** 1-based; each raiser says which count it uses. */
  lineNumber?: number;
  /** An `EmnSectionKey`; board file issues only. */
  section?: string;
  /** The offending line exactly as it stands in the file. */
  line?: string;
}

export type EmnDiagnosticCode =
  | "END_MARKER_UNEXPECTED"
  | "END_MARKER_MISMATCH"
  | "SECTION_IMPLICIT_CLOSE"
  | "DIRECTIVE_UNKNOWN"
  | "SECTION_UNCLOSED_AT_EOF"
  | "BOARD_THICKNESS_INVALID"
  | "BOARD_OUTLINE_FIELDS_SHORT"
  | "BOARD_LOOP_ID_INVALID"
  | "BOARD_COORDINATE_INVALID"
  | "BOARD_ANGLE_INVALID"
  | "HOLE_FIELDS_SHORT"
  | "HOLE_VALUE_INVALID"
  | "PLACEMENT_LOCATION_MISSING"
  | "PLACEMENT_COORDINATE_INVALID"
  | "PLACEMENT_SIDE_INVALID"
  | "PLACEMENT_ROTATION_INVALID"
  | "PLACEMENT_MATCHED_BY_GEOMETRY_NAME"
  | "PLACEMENT_OUTLINE_MISSING"
  | "UNIT_UNKNOWN"
  | "VALUE_OUT_OF_RANGE";

export type EmpDiagnosticCode =
  | "END_ELECTRICAL_UNEXPECTED"
  | "ELECTRICAL_BLOCK_IMPLICIT_CLOSE"
  | "ELECTRICAL_DEF_INVALID"
  | "ELECTRICAL_DEF_MISSING"
  | "ELECTRICAL_BLOCK_UNCLOSED"
  | "PLACE_REGION_UNCLOSED"
  | "END_MECHANICAL_UNEXPECTED"
  | "MECHANICAL_BLOCK_IMPLICIT_CLOSE"
  | "MECHANICAL_DEF_INVALID"
  | "MECHANICAL_DEF_MISSING"
  | "MECHANICAL_BLOCK_UNCLOSED"
  | "VALUE_OUT_OF_RANGE";

export type OdbDiagnosticCode =
  | "ARCHIVE_EMPTY"
  | "ARCHIVE_TRAILING_DATA"
  | "ARCHIVE_MEMBER_SKIPPED"
  | "ARCHIVE_COUNT_MISMATCH"
  | "PLACEMENT_FILES_MISSING"
  | "PLACEMENT_PARSE_EMPTY"
  | "COMPONENTS_EMPTY"
  | "STACKUP_MISSING"
  | "DRILL_HOLES_MISSING"
  | "BOARD_OUTLINE_MISSING"
  | "UNITS_NOT_STATED"
  | "VALUE_NOT_FINITE"
  | "UNITS_UNKNOWN"
  | "RECORD_UNREADABLE"
  | "HEIGHT_COVERAGE_MISSING";

/** What the ODB++ reader hands back in place of a grouped report. */
export interface OdbDiagnosticsSummary {
  total: number;
  warningCount: number;
  errorCount: number;
  issues: ImportDiagnostic[];
}

export const EMN_DIAGNOSTIC_LEVELS: Readonly<Record<EmnDiagnosticCode, DiagnosticLevel>> = {
  END_MARKER_UNEXPECTED: "warning",
  END_MARKER_MISMATCH: "error",
  SECTION_IMPLICIT_CLOSE: "warning",
  DIRECTIVE_UNKNOWN: "warning",
  SECTION_UNCLOSED_AT_EOF: "error",
  BOARD_THICKNESS_INVALID: "error",
  BOARD_OUTLINE_FIELDS_SHORT: "warning",
  BOARD_LOOP_ID_INVALID: "warning",
  BOARD_COORDINATE_INVALID: "error",
  BOARD_ANGLE_INVALID: "warning",
  HOLE_FIELDS_SHORT: "warning",
  HOLE_VALUE_INVALID: "error",
  PLACEMENT_LOCATION_MISSING: "error",
  PLACEMENT_COORDINATE_INVALID: "error",
  PLACEMENT_SIDE_INVALID: "warning",
  PLACEMENT_ROTATION_INVALID: "error",
  PLACEMENT_MATCHED_BY_GEOMETRY_NAME: "warning",
  PLACEMENT_OUTLINE_MISSING: "warning",
  UNIT_UNKNOWN: "warning",
  VALUE_OUT_OF_RANGE: "error",
};

export const EMP_DIAGNOSTIC_LEVELS: Readonly<Record<EmpDiagnosticCode, DiagnosticLevel>> = {
  END_ELECTRICAL_UNEXPECTED: "warning",
  ELECTRICAL_BLOCK_IMPLICIT_CLOSE: "error",
  ELECTRICAL_DEF_INVALID: "error",
  ELECTRICAL_DEF_MISSING: "error",
  ELECTRICAL_BLOCK_UNCLOSED: "error",
  PLACE_REGION_UNCLOSED: "error",
  END_MECHANICAL_UNEXPECTED: "warning",
  MECHANICAL_BLOCK_IMPLICIT_CLOSE: "error",
  MECHANICAL_DEF_INVALID: "error",
  MECHANICAL_DEF_MISSING: "error",
  MECHANICAL_BLOCK_UNCLOSED: "error",
  VALUE_OUT_OF_RANGE: "error",
};

export const EMN_DIAGNOSTIC_SUGGESTIONS: Readonly<Record<EmnDiagnosticCode, string>> = {
  END_MARKER_UNEXPECTED: "Remove extra .END_* marker or add its matching opening section.",
  END_MARKER_MISMATCH: "Close each section with the exact matching .END_* marker.",
  SECTION_IMPLICIT_CLOSE: "Add the missing .END_* marker before the next section.",
  DIRECTIVE_UNKNOWN: "Check directive spelling and IDF version compatibility.",
  SECTION_UNCLOSED_AT_EOF: "Add the expected .END_* marker before EOF.",
  BOARD_THICKNESS_INVALID: "Set board thickness to a valid numeric value.",
  BOARD_OUTLINE_FIELDS_SHORT: "Provide at least loopId, x, y in board outline rows.",
  BOARD_LOOP_ID_INVALID: "Use a non-negative integer loop id (0, 1, 2...).",
  BOARD_COORDINATE_INVALID: "Use valid numeric x/y coordinates for board outline.",
  BOARD_ANGLE_INVALID: "Use a numeric arc angle; use 0 for straight segments.",
  HOLE_FIELDS_SHORT: "Provide diameter, x, y in drilled hole rows.",
  HOLE_VALUE_INVALID: "Use valid numeric diameter/x/y for drilled holes.",
  PLACEMENT_LOCATION_MISSING: "Add a location line after each placement definition line.",
  PLACEMENT_COORDINATE_INVALID: "Use valid numeric x/y coordinates for placement.",
  PLACEMENT_SIDE_INVALID: "Use TOP or BOTTOM for placement side.",
  PLACEMENT_ROTATION_INVALID: "Use numeric mounting offset and rotation values for placement.",
  PLACEMENT_MATCHED_BY_GEOMETRY_NAME: "Write each placement's package and part number as its library block names them.",
  PLACEMENT_OUTLINE_MISSING: "Add a library block with an outline for each placed package and part number.",
  UNIT_UNKNOWN: "Use MM or THOU as the board file's unit.",
  VALUE_OUT_OF_RANGE: "Keep every coordinate, size and thickness within 1 km (1,000,000 mm) of the origin.",
};

export const EMP_DIAGNOSTIC_SUGGESTIONS: Readonly<Record<EmpDiagnosticCode, string>> = {
  END_ELECTRICAL_UNEXPECTED: "Remove unexpected .END_ELECTRICAL or add matching .ELECTRICAL.",
  ELECTRICAL_BLOCK_IMPLICIT_CLOSE: "Close each .ELECTRICAL block before starting the next block.",
  ELECTRICAL_DEF_INVALID: 'Use definition format: "Package" "PartNumber" MM <height>.',
  ELECTRICAL_DEF_MISSING: "Add a valid definition line after .ELECTRICAL.",
  ELECTRICAL_BLOCK_UNCLOSED: "Add .END_ELECTRICAL before EOF.",
  PLACE_REGION_UNCLOSED: "Add .END_PLACE_REGION before .END_ELECTRICAL or EOF.",
  END_MECHANICAL_UNEXPECTED: "Remove unexpected .END_MECHANICAL or add matching .MECHANICAL.",
  MECHANICAL_BLOCK_IMPLICIT_CLOSE: "Close each .MECHANICAL block before starting the next block.",
  MECHANICAL_DEF_INVALID: 'Use definition format: "Package" "PartNumber" MM <height>.',
  MECHANICAL_DEF_MISSING: "Add a valid definition line after .MECHANICAL.",
  MECHANICAL_BLOCK_UNCLOSED: "Add .END_MECHANICAL before EOF.",
  VALUE_OUT_OF_RANGE: "Keep every outline point and height within 1 km (1,000,000 mm).",
};

/** Builds a diagnostic with its keys in the written order, leaving absent ones out. */
export function makeDiagnostic(
  level: DiagnosticLevel,
  code: string,
  message: string,
  where: { lineNumber?: number; section?: string; line?: string } = {},
): ImportDiagnostic {
  const d: ImportDiagnostic = { level, code, message };
  if (where.lineNumber !== undefined) d.lineNumber = where.lineNumber;
  if (where.section !== undefined) d.section = where.section;
  if (where.line !== undefined) d.line = where.line;
  return d;
}

export function emnDiagnostic(
  code: EmnDiagnosticCode,
  message: string,
  where: { lineNumber: number; section?: string; line?: string },
): ImportDiagnostic {
  return makeDiagnostic(EMN_DIAGNOSTIC_LEVELS[code], code, message, where);
}

export function empDiagnostic(
  code: EmpDiagnosticCode,
  message: string,
  where: { lineNumber: number; line?: string },
): ImportDiagnostic {
  return makeDiagnostic(EMP_DIAGNOSTIC_LEVELS[code], code, message, where);
}
