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

export function addHeightCoverageDiagnostic(
  summary: OdbDiagnosticsSummary,
  coverage: { parts: HeightCoverage; instances: HeightCoverage },
): OdbDiagnosticsSummary {
  if (coverage.parts.missing <= 0) return summary;
  return {
    ...summary,
    total: summary.total + 1,
    issues: [
      ...summary.issues,
      {
        level: "info",
        code: "HEIGHT_COVERAGE_MISSING",
        message: `Height missing for ${coverage.parts.missing} part(s) and ${coverage.instances.missing} instance(s).`,
      },
    ],
  };
}
