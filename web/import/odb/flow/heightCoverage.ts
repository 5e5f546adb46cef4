// How many parts and instances have a height after import and matching, and the info issue
// the diagnostics gain when some have none.
import type { OdbDiagnosticsSummary } from "@/import/diagnostics/types";
import { getOwn } from "@/project/keyed";
import type { PcbProject } from "@/project/types";

export interface HeightCoverage {
  directParsed: number;
  libraryOrDerived: number;
  missing: number;
}

export function countHeightCoverage(project: PcbProject, directPartIds: ReadonlySet<string>): { parts: HeightCoverage; instances: HeightCoverage } {
  const classify = (partId: string, into: HeightCoverage) => {
    const id = partId.trim();
    const h = getOwn(project.parts, partId)?.heightMm;
    if (typeof h === "number" && h > 0) {
      if (directPartIds.has(id)) into.directParsed++;
      else into.libraryOrDerived++;
    } else into.missing++;
  };
  const parts = { directParsed: 0, libraryOrDerived: 0, missing: 0 };
  const instances = { directParsed: 0, libraryOrDerived: 0, missing: 0 };
  for (const id of Object.keys(project.parts)) classify(id, parts);
  for (const key of Object.keys(project.instances)) classify(project.instances[key].partId, instances);
  return { parts, instances };
}

/** The summary with one more info issue. */
function withInfo(summary: OdbDiagnosticsSummary, code: string, message: string): OdbDiagnosticsSummary {
  return { ...summary, total: summary.total + 1, issues: [...summary.issues, { level: "info", code, message }] };
}

export function addHeightCoverageDiagnostic(
  summary: OdbDiagnosticsSummary,
  coverage: { parts: HeightCoverage; instances: HeightCoverage },
): OdbDiagnosticsSummary {
  if (coverage.parts.missing <= 0) return summary;
  return withInfo(summary, "HEIGHT_COVERAGE_MISSING", `Height missing for ${coverage.parts.missing} part(s) and ${coverage.instances.missing} instance(s).`);
}

/** Parts whose components state different heights, and the components that keep their own. */
export function countOwnHeights(project: PcbProject): { parts: number; instances: number } {
  const parts = new Set<string>();
  let instances = 0;
  for (const key of Object.keys(project.instances)) {
    const instance = project.instances[key];
    const h = instance.heightMm;
    if (!(typeof h === "number" && Number.isFinite(h) && h > 0)) continue;
    instances++;
    parts.add(instance.partId);
  }
  return { parts: parts.size, instances };
}

export function addOwnHeightDiagnostic(summary: OdbDiagnosticsSummary, own: { parts: number; instances: number }): OdbDiagnosticsSummary {
  if (own.instances <= 0) return summary;
  return withInfo(summary, "INSTANCE_HEIGHTS_DIFFER", `Components of ${own.parts} part(s) state different heights: ${own.instances} component(s) keep their own height.`);
}
