// Groups import diagnostics into the counted, sorted rows the diagnostics dialog and its JSON
// report show.

import {
  EMN_DIAGNOSTIC_SUGGESTIONS,
  EMP_DIAGNOSTIC_SUGGESTIONS,
  type DiagnosticLevel,
  type ImportDiagnostic,
} from "./types";

export interface DiagnosticsGroup {
  /** Board file reports only: the issue's section, "global" without one. */
  section?: string;
  code: string;
  level: DiagnosticLevel;
  count: number;
  suggestion?: string;
}

export interface DiagnosticsReport {
  total: number;
  warningCount: number;
  errorCount: number;
  groups: DiagnosticsGroup[];
}

/** Frozen, as it is shared by every payload without issues. */
export const EMPTY_DIAGNOSTICS_REPORT: DiagnosticsReport = Object.freeze({
  total: 0,
  warningCount: 0,
  errorCount: 0,
  groups: Object.freeze<DiagnosticsGroup[]>([]) as DiagnosticsGroup[],
});

/** Codes are text from a diagnostic record, so only the table's own keys may answer. */
function suggestionFor(table: Readonly<Record<string, string>>, code: string): string | undefined {
  return Object.hasOwn(table, code) ? table[code] : undefined;
}

function levelRank(level: DiagnosticLevel): number {
  return level === "error" ? 0 : 1;
}

function compareText(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

function buildReport(
  issues: readonly ImportDiagnostic[],
  keyOf: (issue: ImportDiagnostic) => { key: string; section?: string; code: string },
  suggestions: Readonly<Record<string, string>>,
  compareSection: boolean,
): DiagnosticsReport {
  const groups = new Map<string, DiagnosticsGroup>();
  let warningCount = 0;
  let errorCount = 0;
  for (const issue of issues) {
    if (issue.level === "warning") warningCount++;
    else if (issue.level === "error") errorCount++;
    const { key, section, code } = keyOf(issue);
    const existing = groups.get(key);
    if (existing) {
      existing.count++;
      continue;
    }
    const group: DiagnosticsGroup = section === undefined ? { code, level: issue.level, count: 1 } : { section, code, level: issue.level, count: 1 };
    const suggestion = suggestionFor(suggestions, code);
    if (suggestion !== undefined) group.suggestion = suggestion;
    groups.set(key, group);
  }
  const sorted = [...groups.values()].sort((a, b) => {
    const byLevel = levelRank(a.level) - levelRank(b.level);
    if (byLevel !== 0) return byLevel;
    if (compareSection) {
      const bySection = compareText((a.section ?? "").toLowerCase(), (b.section ?? "").toLowerCase());
      if (bySection !== 0) return bySection;
    }
    return compareText(a.code, b.code);
  });
  return { total: issues.length, warningCount, errorCount, groups: sorted };
}

/** Board file issues as a report; nothing at all when there are none. */
export function buildEmnDiagnosticsReport(issues?: readonly ImportDiagnostic[] | null): DiagnosticsReport | undefined {
  if (!issues || issues.length === 0) return undefined;
  return buildReport(
    issues,
    (issue) => {
      const section = issue.section ?? "global";
      const code = issue.code || "UNCLASSIFIED";
      return { key: JSON.stringify([section, code, issue.level]), section, code };
    },
    EMN_DIAGNOSTIC_SUGGESTIONS,
    true,
  );
}

/** Library file issues as a report; the empty report when there are none. */
export function buildEmpDiagnosticsReport(issues?: readonly ImportDiagnostic[] | null): DiagnosticsReport {
  if (!issues || issues.length === 0) return EMPTY_DIAGNOSTICS_REPORT;
  return buildReport(
    issues,
    (issue) => ({ key: JSON.stringify([issue.code, issue.level]), code: issue.code }),
    EMP_DIAGNOSTIC_SUGGESTIONS,
    false,
  );
}
