// The ODB++ diagnostics document and the document of a board with no diagnostics yet.
import type { OdbDiagnosticsMetadata } from "../odb/domain/diagnostics";
import { ODB_METADATA_KEYS } from "../odb/domain/diagnostics";
import type { OdbDiagnosticsSummary } from "./types";

export const ODB_DIAGNOSTICS_SCHEMA_VERSION = "1.1";

export interface OdbDiagnosticsExportPayload {
  schemaVersion: typeof ODB_DIAGNOSTICS_SCHEMA_VERSION;
  generatedAt: string;
  sourceFileName: string;
  odb: OdbDiagnosticsMetadata;
  diagnostics: OdbDiagnosticsSummary;
}

export interface EmptyDiagnosticsPayload {
  generatedAt: string;
  message: string;
}

export const NO_DIAGNOSTICS_MESSAGE = "No diagnostics available yet. Please import an IDF/ODB file first.";

export function buildOdbDiagnosticsExportPayload(
  sourceFileName: string,
  metadata: OdbDiagnosticsMetadata | null | undefined,
  summary: OdbDiagnosticsSummary | null | undefined,
  now: Date = new Date(),
): OdbDiagnosticsExportPayload {
  const odb: OdbDiagnosticsMetadata = {};
  for (const key of ODB_METADATA_KEYS) {
    const value = metadata?.[key];
    // Absent keys are left out of the document, never written as null.
    if (value !== undefined && value !== null) (odb as Record<string, unknown>)[key] = value;
  }
  return {
    schemaVersion: ODB_DIAGNOSTICS_SCHEMA_VERSION,
    generatedAt: now.toISOString(),
    sourceFileName,
    odb,
    diagnostics: summary
      ? { total: summary.total, warningCount: summary.warningCount, errorCount: summary.errorCount, issues: [...summary.issues] }
      : { total: 0, warningCount: 0, errorCount: 0, issues: [] },
  };
}

export function buildEmptyDiagnosticsPayload(now: Date = new Date()): EmptyDiagnosticsPayload {
  return { generatedAt: now.toISOString(), message: NO_DIAGNOSTICS_MESSAGE };
}
