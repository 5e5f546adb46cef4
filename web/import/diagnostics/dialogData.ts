// What one opening of the diagnostics dialog shows and exports, for an IDF board (read again
// from its two files), an ODB++ import, or no board at all.
import type { NamedTextFile } from "@/project/store";
import { parseEmn } from "../idf/emn";
import { parseEmpDetailed } from "../idf/emp";
import { libraryPartIssues, resolveLibraryParts } from "../idf/libraryParts";
import { buildIdfDiagnosticsExportPayload, type IdfDiagnosticsExportPayload } from "./idfPayload";
import {
  buildEmptyDiagnosticsPayload,
  buildOdbDiagnosticsExportPayload,
  type EmptyDiagnosticsPayload,
  type OdbDiagnosticsExportPayload,
} from "./odbPayload";
import type { OdbDiagnosticsMetadata } from "../odb/domain/diagnostics";
import type { DiagnosticLevel, OdbDiagnosticsSummary } from "./types";

export interface DiagnosticsDialogIssue {
  source: "EMN" | "EMP" | "ODB";
  level: DiagnosticLevel;
  code: string;
  message: string;
  location?: string;
}

export interface DiagnosticsDialogData {
  title: "IDF Diagnostics" | "ODB Diagnostics" | "Diagnostics";
  filename: string;
  payload: IdfDiagnosticsExportPayload | OdbDiagnosticsExportPayload | EmptyDiagnosticsPayload;
  total: number;
  warningCount: number;
  errorCount: number;
  issues: DiagnosticsDialogIssue[];
  metadata: { label: string; value: string }[];
}

const grouped = (n: number | undefined) => (n === undefined ? "-" : n.toLocaleString());
const orDash = (v: string | undefined) => (v === undefined || v === "" ? "-" : v);

export function idfDiagnosticsFileName(emnName: string): string {
  return `${emnName.replace(/\.emn$/i, "")}_diagnostics.json`;
}

export function odbDiagnosticsFileName(archiveName: string): string {
  return `${archiveName.replace(/\.(zip|tgz|tar\.gz)$/i, "")}_diagnostics.json`;
}

/** The IDF document of the two files, parsed afresh. */
export async function buildIdfDiagnosticsPayloadFromFiles(
  emnFile: NamedTextFile,
  empFile: NamedTextFile | null,
): Promise<{ payload: IdfDiagnosticsExportPayload; emnComponentCount: number; empDefinitionCount?: number }> {
  const emn = parseEmn(await emnFile.text());
  const emp = empFile ? parseEmpDetailed(await empFile.text()) : null;
  // The pair's own warnings (outlines found by geometry name, default bodies) follow the board file's.
  const library = libraryPartIssues(emn, resolveLibraryParts(emn.components, emp?.components ?? null), empFile?.name ?? null);
  const payload = buildIdfDiagnosticsExportPayload({
    emnDiagnostics: [...(emn.diagnostics ?? []), ...library],
    sourceFileName: emnFile.name,
    empDiagnostics: emp?.diagnostics,
    empSourceFileName: empFile?.name,
    emnHeaderLines: emn.sections.header ?? [],
    emnComponentCount: emn.components.length,
    empDefinitionCount: emp?.components.length,
  });
  return { payload, emnComponentCount: emn.components.length, empDefinitionCount: emp?.components.length };
}

export async function buildIdfDialogData(emnFile: NamedTextFile, empFile: NamedTextFile | null): Promise<DiagnosticsDialogData> {
  const { payload, emnComponentCount, empDefinitionCount } = await buildIdfDiagnosticsPayloadFromFiles(emnFile, empFile);
  const issues: DiagnosticsDialogIssue[] = [
    ...payload.emn.diagnostics.map((d) => ({
      source: "EMN" as const,
      level: d.level,
      code: d.code || "UNCLASSIFIED",
      message: d.message,
      location: d.section ? `${d.section}:L${d.lineNumber}` : `L${d.lineNumber}`,
    })),
    ...payload.emp.diagnostics.map((d) => ({ source: "EMP" as const, level: d.level, code: d.code, message: d.message, location: `L${d.lineNumber}` })),
  ];
  return {
    title: "IDF Diagnostics",
    filename: idfDiagnosticsFileName(emnFile.name),
    payload,
    ...payload.overall,
    issues,
    metadata: [
      { label: "Generated At", value: payload.generatedAt },
      { label: "EMN File", value: emnFile.name },
      { label: "EMP File", value: orDash(empFile?.name) },
      { label: "IDF Version", value: orDash(payload.idf.version) },
      { label: "Creation Tool", value: orDash(payload.idf.creationTool) },
      { label: "Creation Date", value: orDash(payload.idf.date) },
      { label: "Unit", value: orDash(payload.idf.unit) },
      { label: "Components", value: `${emnComponentCount.toLocaleString()} components` },
      { label: "EMP Definitions", value: grouped(empDefinitionCount) },
    ],
  };
}

const ROTATION_LABELS: Record<string, string> = { cw: "Remap (360 - angle)", raw: "Original (ODB angle)" };

export function buildOdbDialogData(
  summary: OdbDiagnosticsSummary | null,
  archiveName: string,
  metadata: OdbDiagnosticsMetadata | null,
): DiagnosticsDialogData {
  const payload = buildOdbDiagnosticsExportPayload(archiveName, metadata, summary);
  const m = payload.odb;
  const d = payload.diagnostics;
  const mm = (v: number) => v.toFixed(3);
  const coverage = (a?: number, b?: number, c?: number) =>
    a !== undefined && b !== undefined && c !== undefined ? `direct ${grouped(a)}, library/derived ${grouped(b)}, missing ${grouped(c)}` : "-";
  return {
    title: "ODB Diagnostics",
    filename: odbDiagnosticsFileName(archiveName),
    payload,
    total: d.total,
    warningCount: d.warningCount,
    errorCount: d.errorCount,
    issues: d.issues.map((i) => ({ source: "ODB", level: i.level, code: i.code, message: i.message })),
    metadata: [
      { label: "Generated At", value: payload.generatedAt },
      { label: "Source File", value: payload.sourceFileName },
      { label: "Components", value: m.componentCount === undefined ? "-" : `${grouped(m.componentCount)} components` },
      { label: "Archive Entries", value: grouped(m.archiveEntryCount) },
      { label: "Placement Candidates", value: grouped(m.placementCandidateCount) },
      { label: "Matched Placement Files", value: grouped(m.matchedPlacementFileCount) },
      { label: "Stackup Layers", value: grouped(m.stackupLayerCount) },
      { label: "ODB Unit", value: m.detectedUnit ?? "UNKNOWN" },
      { label: "Rotation Mode", value: ROTATION_LABELS[m.rotationMode ?? ""] ?? "-" },
      { label: "Rotation Decision", value: orDash(m.rotationDecision) },
      { label: "Source App", value: orDash(m.sourceApp) },
      { label: "Board Size", value: m.boardWidth !== undefined && m.boardHeight !== undefined ? `${mm(m.boardWidth)} x ${mm(m.boardHeight)} mm` : "-" },
      { label: "Board Thickness", value: m.boardThickness !== undefined ? `${mm(m.boardThickness)} mm` : "-" },
      { label: "Height Coverage (Parts)", value: coverage(m.heightDirectPartCount, m.heightLibraryOrDerivedPartCount, m.heightMissingPartCount) },
      {
        label: "Height Coverage (Instances)",
        value: coverage(m.heightDirectInstanceCount, m.heightLibraryOrDerivedInstanceCount, m.heightMissingInstanceCount),
      },
    ],
  };
}

export function buildEmptyDialogData(): DiagnosticsDialogData {
  const payload = buildEmptyDiagnosticsPayload();
  return {
    title: "Diagnostics",
    filename: "diagnostics.json",
    payload,
    total: 0,
    warningCount: 0,
    errorCount: 0,
    issues: [],
    metadata: [
      { label: "Generated At", value: payload.generatedAt },
      { label: "Status", value: "No diagnostics available yet" },
    ],
  };
}
