// Where an ODB++ job lies in its archive and which of its steps is the board: the import's
// choice, which the exports take too, so a job with panels or several boards is read from one
// step by every reader.
import { plainMemberPath, type ArchiveEntry } from "@/import/archive";
import { selectMainStep } from "../browser/steps";

const CANDIDATE = [
  /(?:^|\/)steps\/([^/]+)\/eda\/data$/i,
  /(?:^|\/)steps\/([^/]+)\/layers\/([^/]*comp[^/]*)\/components$/i,
  /(?:^|\/)steps\/([^/]+)\/components$/i,
];

/** The step of a placement file (eda/data, a component layer's components, a step's components), else null. */
export function placementCandidateStep(path: string): string | null {
  for (const re of CANDIDATE) {
    const m = re.exec(path);
    if (m) return m[1];
  }
  return null;
}

/** The board step the import reads: the best-scored step that holds placement files; none without any. */
export function chooseOdbStep(paths: readonly string[]): string | undefined {
  return selectMainStep(paths.flatMap((p) => placementCandidateStep(plainMemberPath(p)) ?? []));
}

const STEP_DIR = /(?:^|\/)steps\/([^/]+)\//i;

/** The names of the step folders of the archive, as it spells them, in first-seen order. */
export function odbStepNames(paths: readonly string[]): string[] {
  const names = new Set<string>();
  for (const p of paths) {
    const m = STEP_DIR.exec(p);
    if (m) names.add(m[1]);
  }
  return [...names];
}

/**
 * The step an export reads: the one the import chose and the board stored, as the archive spells
 * it; for a board stored without one, or an archive that lacks it, the import's choice; for a job
 * without placement files, the best-scored of its steps.
 */
export function resolveOdbStep(paths: readonly string[], stored: string | undefined): string | undefined {
  const steps = odbStepNames(paths);
  const want = (stored ?? "").trim();
  if (want !== "") {
    const found = steps.find((s) => s.trim() === want) ?? steps.find((s) => s.trim().toLowerCase() === want.toLowerCase());
    if (found !== undefined) return found.trim();
  }
  return chooseOdbStep(paths) ?? selectMainStep(steps);
}

/** Whether a step name of a path is the chosen step, compared as the import compares them. */
export function isOdbStep(name: string, step: string): boolean {
  return name.trim().toLowerCase() === step.trim().toLowerCase();
}

/**
 * The job's folder inside the archive, with its trailing "/": the folder that holds matrix/,
 * else the one that holds steps/; "" for a job at the archive's root.
 */
export function odbJobFolder(paths: readonly string[]): string {
  const matrix = paths.find((p) => /(?:^|\/)matrix\/matrix$/i.test(p));
  if (matrix !== undefined) return matrix.slice(0, matrix.length - "matrix/matrix".length);
  for (const p of paths) {
    const m = /(?:^|\/)steps\/[^/]+\//i.exec(p);
    if (m) return p.slice(0, m.index + (m[0].startsWith("/") ? 1 : 0));
  }
  return "";
}

const FEATURES = /(?:^|\/)steps\/([^/]+)\/layers\/([^/]+)\/features$/i;

/**
 * The features files of each layer of the step, by the layer's name as the archive spells it, in
 * archive order (a job may hold a layer's features in more than one member).
 */
export function layerFeatureEntries(entries: readonly ArchiveEntry[], step: string | undefined): Map<string, ArchiveEntry[]> {
  const layers = new Map<string, ArchiveEntry[]>();
  if (step === undefined) return layers;
  for (const entry of entries) {
    const m = FEATURES.exec(entry.path);
    if (!m || !isOdbStep(m[1], step)) continue;
    const list = layers.get(m[2]);
    if (list) list.push(entry);
    else layers.set(m[2], [entry]);
  }
  return layers;
}
