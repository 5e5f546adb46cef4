// What the status line shows, derived from the store's values.
import { instancePowerW } from "@/project/power";
import type { PcbProject } from "@/project/types";
import { formatCount } from "@/shell/countFormat";

const MAPPED = new Set(["matched", "partial", "manual"]);

export interface StatusBarInputs {
  pcbProject: PcbProject | null;
  selectedRefDes: readonly string[];
  viewerCoords: { x: number; y: number } | null;
  currentSide: "all" | "top" | "bottom" | null;
  importedFileName: string | null;
  libraryCount: number | null;
  viewMode: "2d" | "3d";
  userThicknessMm: number | null;
}

const hasSeparator = (s: string) => s.includes("/") || s.includes("\\");

/** The source item: an ODB++ archive path, else a path-like name, else the file name. */
export function sourceLabel(project: PcbProject | null, importedFileName: string | null): string | null {
  const odb = project?.metadata?.odbSourcePath?.trim();
  if (odb) return odb;
  if (importedFileName && hasSeparator(importedFileName)) return importedFileName;
  const source = project?.metadata?.sourceFileName?.trim();
  if (source && hasSeparator(source)) return source;
  if (importedFileName !== null && importedFileName !== undefined) return importedFileName;
  if (source !== undefined) return source;
  const count = project ? projectSummary(project).count : 0;
  return count > 0 ? "Project loaded" : "No project loaded";
}

interface ProjectSummary {
  count: number;
  mapping: string | null;
  heatW: number;
}

// By project: a project is replaced, never changed, and the line is drawn again at every move
// of the cursor over the 2D view. Read in one pass over the instances, which on a large board
// cost more to list than to add up.
const summaries = new WeakMap<PcbProject, ProjectSummary>();

function projectSummary(project: PcbProject): ProjectSummary {
  const known = summaries.get(project);
  if (known) return known;
  // Keys and lookups: quicker than listing the values of a record this large.
  const keys = Object.keys(project.instances);
  let mapped = 0;
  let heatW = 0;
  for (const key of keys) {
    const instance = project.instances[key];
    const part = Object.hasOwn(project.parts, instance.partId) ? project.parts[instance.partId] : undefined;
    if (part?.match && MAPPED.has(part.match.status)) mapped += 1;
    if ((instance.active as unknown) === false) continue;
    heatW += instancePowerW(instance, part) ?? 0;
  }
  const summary = { count: keys.length, mapping: mappingText(mapped, keys.length), heatW };
  summaries.set(project, summary);
  return summary;
}

function mappingText(mapped: number, total: number): string | null {
  if (total === 0) return null;
  const unmapped = total - mapped;
  const share = Math.floor((mapped / total) * 100 + 0.5);
  if (unmapped > 0 && share < 100) return `Mapped ${formatCount(mapped)} · Unmapped ${formatCount(unmapped)}`;
  return `Mapped ${share}%`;
}

export interface StatusBarItems {
  left: string[];
  boardSize: string | null;
  right: string[];
}

/** Every item of both groups except the thickness field, in order; empty items left out. */
export function statusBarItems(s: StatusBarInputs): StatusBarItems {
  const project = s.pcbProject;
  const left: string[] = [];
  const source = sourceLabel(project, s.importedFileName);
  if (source) left.push(source);
  let boardSize: string | null = null;
  if (project?.board.stats) {
    boardSize = `W: ${project.board.stats.width.toFixed(2)} H: ${project.board.stats.height.toFixed(2)}`;
  }
  const summary = project ? projectSummary(project) : null;
  if (summary && summary.count > 0) {
    left.push(`${formatCount(summary.count)} components`);
    if (summary.mapping) left.push(summary.mapping);
    left.push(`Total Heat: ${summary.heatW.toFixed(3)} W`);
  }
  if (s.selectedRefDes.length > 0) left.push(`${formatCount(s.selectedRefDes.length)} selected`);

  const right: string[] = [];
  if (s.viewMode === "2d" && (s.currentSide === "top" || s.currentSide === "bottom")) {
    right.push(s.currentSide === "top" ? "Top" : "Bottom");
  }
  if (s.viewMode === "2d" && s.viewerCoords) {
    right.push(`X ${s.viewerCoords.x.toFixed(1)} Y ${s.viewerCoords.y.toFixed(1)} mm`);
  }
  if (s.libraryCount !== null && s.libraryCount > 0) right.push(`Library: ${formatCount(s.libraryCount)} parts`);
  else if (s.libraryCount === 0) right.push("Library empty");
  return { left, boardSize, right };
}
