// The IDF diagnostics document the user can export: both files' issues, reports and header facts.

import { readIdfHeaderInfo } from "../idf/header";
import { buildEmnDiagnosticsReport, buildEmpDiagnosticsReport, EMPTY_DIAGNOSTICS_REPORT, type DiagnosticsReport } from "./report";
import type { ImportDiagnostic } from "./types";

export const IDF_DIAGNOSTICS_SCHEMA_VERSION = "1.2";

export interface IdfDiagnosticsPayloadInput {
  emnDiagnostics?: readonly ImportDiagnostic[] | null;
  sourceFileName: string;
  empDiagnostics?: readonly ImportDiagnostic[] | null;
  empSourceFileName?: string | null;
  emnHeaderLines: readonly string[];
  emnComponentCount: number;
  empDefinitionCount?: number | null;
}

export interface IdfDiagnosticsExportPayload {
  schemaVersion: typeof IDF_DIAGNOSTICS_SCHEMA_VERSION;
  generatedAt: string;
  sourceFiles: { emn: string; emp?: string };
  idf: {
    version?: string;
    creationTool?: string;
    date?: string;
    unit?: string;
    componentCount: number;
    empDefinitionCount?: number;
  };
  overall: { total: number; warningCount: number; errorCount: number };
  emn: { report: DiagnosticsReport; diagnostics: ImportDiagnostic[] };
  emp: { report: DiagnosticsReport; diagnostics: ImportDiagnostic[] };
}

function present<K extends string, V>(key: K, value: V | null | undefined): { [P in K]?: V } {
  return (value === undefined || value === null ? {} : { [key]: value }) as { [P in K]?: V };
}

/** Builds the document afresh; `generatedAt` is the current time. Absent values are left out, never null. */
export function buildIdfDiagnosticsExportPayload(input: IdfDiagnosticsPayloadInput): IdfDiagnosticsExportPayload {
  const emnReport = buildEmnDiagnosticsReport(input.emnDiagnostics) ?? EMPTY_DIAGNOSTICS_REPORT;
  const empReport = buildEmpDiagnosticsReport(input.empDiagnostics);
  const header = readIdfHeaderInfo(input.emnHeaderLines);
  return {
    schemaVersion: IDF_DIAGNOSTICS_SCHEMA_VERSION,
    generatedAt: new Date().toISOString(),
    sourceFiles: { emn: input.sourceFileName, ...present("emp", input.empSourceFileName) },
    idf: {
      ...present("version", header.version),
      ...present("creationTool", header.creationTool),
      ...present("date", header.date),
      ...present("unit", header.unit),
      componentCount: input.emnComponentCount,
      ...present("empDefinitionCount", input.empDefinitionCount),
    },
    overall: {
      total: emnReport.total + empReport.total,
      warningCount: emnReport.warningCount + empReport.warningCount,
      errorCount: emnReport.errorCount + empReport.errorCount,
    },
    emn: { report: emnReport, diagnostics: [...(input.emnDiagnostics ?? [])] },
    emp: { report: empReport, diagnostics: [...(input.empDiagnostics ?? [])] },
  };
}
