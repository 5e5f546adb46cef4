// The ODB++ parse pipeline: archive, stack-up, main step, placements, outline, holes and
// thickness into one preview of the board in millimetres, with coded diagnostics.
import type { ArchiveEntry, ArchiveFile, ArchiveLimits } from "@/import/archive";
import { entryText } from "@/import/archive";
import type { ImportDiagnostic } from "@/import/diagnostics/types";
import type { PcbStats } from "@/import/idf/types";
import type { OdbPreviewResult, OdbPreviewStage, OdbRotationMode } from "../domain/diagnostics";
import { odbIssue, readerIssue, summarizeDiagnostics, type ReaderReport } from "../domain/diagnostics";
import { resolveRotationMode } from "../domain/rotation";
import { buildPackageMap, buildPreviewComponent, combineRecords, completeRecord, type OdbPackageInfo } from "../readers/components";
import { matrixDrillLayers, parseOdbDrillHoles } from "../readers/drill";
import { collectFabLoops, computeStatsFromOutline, extractBoardOutlineFromOdbEntries, type FabLoopsBySide } from "../readers/outline";
import { findEntryByTail, isInStep } from "../readers/paths";
import { placementCandidateStep } from "../readers/job";
import { parseOdbPlacementFile, placementFileSide, type OdbPlacementRecord } from "../readers/cmpRecords";
import { parseOdbStackup } from "../readers/stackup";
import { extractThicknessFromEntries } from "../readers/thickness";
import { inchOrMmFactor, unitsWord, unknownUnitMessage, type OdbJobUnit } from "../readers/text";
import { readPreviewMembers } from "./members";
import { selectMainStep } from "./steps";

export type OdbStageCallback = (stage: OdbPreviewStage, message: string, progress: number) => void;

export interface ParseOdbPreviewOptions {
  rotationMode?: OdbRotationMode;
  onStage?: OdbStageCallback;
  limits?: Partial<ArchiveLimits>;
}

const KEPT_LAYER_TYPES = new Set(["signal", "plane", "power", "ground", "dielectric", "mask"]);

/** The application that wrote the job: SAVE_APP, else ODB_SOURCE, of misc/info. */
export function detectOdbSourceApp(entries: readonly ArchiveEntry[]): string | undefined {
  const info = findEntryByTail(entries, "misc/info");
  if (!info) return undefined;
  const text = entryText(info);
  const value = (key: string) => {
    const m = new RegExp(`^[ \\t]*${key}[ \\t]*=(.*)$`, "im").exec(text);
    return m ? m[1].trim() : "";
  };
  return value("SAVE_APP") || value("ODB_SOURCE") || undefined;
}

/** The first INCH or MM that one of the members states, in their order. */
function firstStatedUnit(members: readonly ArchiveEntry[], textOf: (e: ArchiveEntry) => string): OdbJobUnit | undefined {
  for (const e of members) {
    if (e.data.length === 0) continue;
    const w = unitsWord(textOf(e));
    if (w === "INCH" || w === "MM") return w;
  }
  return undefined;
}

const EDA_DATA = /(?:^|\/)steps\/([^/]+)\/eda\/data$/i;

const ARCHIVE_WARNING_CODES = {
  "trailing-data": "ARCHIVE_TRAILING_DATA",
  "member-skipped": "ARCHIVE_MEMBER_SKIPPED",
  "count-mismatch": "ARCHIVE_COUNT_MISMATCH",
} as const;

const MATRIX_FILE = /(?:^|\/)matrix\/matrix$/i;
const IN_STEPS_FOLDER = /(?:^|\/)steps\/[^/]/i;

/** Whether the members are an ODB++ job at all: its matrix, or a steps folder with something in it. */
export function holdsOdbJob(entries: readonly ArchiveEntry[]): boolean {
  return entries.some((e) => MATRIX_FILE.test(e.path) || IN_STEPS_FOLDER.test(e.path));
}

export async function parseOdbPreview(file: ArchiveFile, options: ParseOdbPreviewOptions = {}): Promise<OdbPreviewResult> {
  const stage: OdbStageCallback = options.onStage ?? (() => {});
  const issues: ImportDiagnostic[] = [];
  stage("preview-start", "Reading ODB++ archive...", 0);
  const entries = await readPreviewMembers(file, {
    onStage: (s, m, p) => stage(s as OdbPreviewStage, m, p),
    limits: options.limits,
    onWarning: (message, kind) => issues.push(odbIssue(ARCHIVE_WARNING_CODES[kind] ?? "ARCHIVE_TRAILING_DATA", message)),
  });
  if (entries.length === 0) issues.push(odbIssue("ARCHIVE_EMPTY"));
  stage("archive-loaded", `Archive loaded (${entries.length.toLocaleString()} entries).`, 58);

  const sourceApp = detectOdbSourceApp(entries);
  const rotation = resolveRotationMode(options.rotationMode ?? "auto", sourceApp);

  const texts = new Map<ArchiveEntry, string>();
  const textOf = (e: ArchiveEntry) => {
    let t = texts.get(e);
    if (t === undefined) {
      t = entryText(e);
      texts.set(e, t);
    }
    return t;
  };
  // The placement candidates and the job's unit come first: every reader below needs the unit
  // for the files that state none.
  const candidates = entries.map((e) => ({ entry: e, step: placementCandidateStep(e.path) })).filter((c) => c.step !== null) as {
    entry: ArchiveEntry;
    step: string;
  }[];
  const mainStep = selectMainStep(candidates.map((c) => c.step));
  const kept = mainStep === undefined ? candidates : candidates.filter((c) => c.step.trim() === mainStep);
  const statedUnit = firstStatedUnit(kept.map((c) => c.entry), textOf) ?? firstStatedUnit(entries, (e) => texts.get(e) ?? entryText(e));
  const jobUnit: OdbJobUnit = statedUnit ?? "INCH";
  // Several readers read one file (a profile for its outline and its thickness): its unit word
  // is told once.
  const toldUnits = new Set<string>();
  const report: ReaderReport = (message, code) => {
    if (code === "UNITS_UNKNOWN") {
      if (toldUnits.has(message)) return;
      toldUnits.add(message);
    }
    issues.push(readerIssue(message, code));
  };

  const rawStackup = parseOdbStackup(entries, jobUnit, report);
  const stackup = rawStackup ? { ...rawStackup, layers: rawStackup.layers.filter((l) => KEPT_LAYER_TYPES.has(l.type)) } : null;
  if (stackup) {
    const t = stackup.totalThickness !== undefined ? stackup.totalThickness.toFixed(3) : "unknown";
    stage("stackup-parsed", `Parsed PCB stackup (${stackup.layers.length.toLocaleString()} layers, thickness ${t} mm).`, 60);
  } else {
    issues.push(odbIssue("STACKUP_MISSING"));
    stage("stackup-missing", "No matrix/stackup file found; using default board thickness.", 60);
  }

  if (mainStep !== undefined && new Set(candidates.map((c) => c.step.trim())).size > 1) {
    stage("step-selected", `Selected main step '${mainStep}' and ignored panel/other steps.`, 61);
  }
  if (statedUnit === undefined && entries.length > 0) issues.push(odbIssue("UNITS_NOT_STATED"));
  if (kept.length === 0) issues.push(odbIssue("PLACEMENT_FILES_MISSING"));
  stage(
    "placement-found",
    `Found ${kept.length.toLocaleString()} placement candidates${mainStep !== undefined ? ` in step ${mainStep}` : ""}.`,
    62,
  );

  const stepEntries = mainStep === undefined ? entries : entries.filter((e) => isInStep(e.path, mainStep));
  const { outlineLoops } = extractBoardOutlineFromOdbEntries(stepEntries, undefined, { jobUnit, report });

  const drill = parseOdbDrillHoles(entries, mainStep, { mechanicalOnly: true, drillLayers: matrixDrillLayers(entries), jobUnit, report });
  if (drill.totalParsed > 0 && drill.viaFiltered > 0) {
    stage(
      "drill-filtered",
      `Kept ${drill.holes.length.toLocaleString()} mechanical holes, ignored ${drill.viaFiltered.toLocaleString()} via/pin holes.`,
      63,
    );
  }
  if (drill.holes.length === 0) issues.push(odbIssue("DRILL_HOLES_MISSING"));
  else stage("drill-parsed", `Parsed ${drill.holes.length.toLocaleString()} drill holes.`, 63);

  if (outlineLoops.length === 0) issues.push(odbIssue("BOARD_OUTLINE_MISSING"));

  const extractedThickness = extractThicknessFromEntries(entries, jobUnit, report);
  const thickness = extractedThickness ?? stackup?.totalThickness ?? 0;

  const packageMaps = new Map<string, Map<string, OdbPackageInfo>>();
  for (const e of stepEntries) {
    const m = EDA_DATA.exec(e.path);
    if (!m) continue;
    const text = textOf(e);
    const unknownUnit = (word: string) => report(unknownUnitMessage(e.path, word), "UNITS_UNKNOWN");
    packageMaps.set(m[1].toLowerCase(), buildPackageMap(text, inchOrMmFactor(text, jobUnit, unknownUnit), e.path, report));
  }
  stage("pkg-map", `Built package maps for ${packageMaps.size.toLocaleString()} steps.`, 68);

  const fabLoops: Map<string, FabLoopsBySide> =
    sourceApp !== undefined && sourceApp.toLowerCase().includes("kicad") ? collectFabLoops(entries, mainStep, jobUnit, report) : new Map();

  const allRecords: OdbPlacementRecord[] = [];
  const matchedPlacementPaths: string[] = [];
  let matchedFiles = 0;
  for (const c of kept) {
    // An eda/data file is read twice (packages, then records): its unit word is told once.
    const path = c.entry.path;
    const records = parseOdbPlacementFile(textOf(c.entry), placementFileSide(path), rotation.mode, jobUnit, EDA_DATA.test(path) ? (m, code) => code !== "UNITS_UNKNOWN" && report(m, code) : report, path);
    texts.delete(c.entry);
    if (records.length === 0) continue;
    matchedFiles++;
    if (matchedPlacementPaths.length < 20) matchedPlacementPaths.push(c.entry.path);
    const step = c.step.toLowerCase();
    const packages = packageMaps.get(step);
    if (packages) {
      const fab = fabLoops.get(step);
      for (const r of records) completeRecord(r, packages, fab);
    }
    for (const r of records) allRecords.push(r);
  }
  const combined = combineRecords(allRecords);
  stage(
    "parsed-components",
    `Parsed ${matchedFiles.toLocaleString()} placement files and ${combined.size.toLocaleString()} components.`,
    78,
  );
  if (kept.length > 0 && matchedFiles === 0) issues.push(odbIssue("PLACEMENT_PARSE_EMPTY"));

  const components = [...combined.values()].map(buildPreviewComponent);
  stage("components-built", `Built ${components.length.toLocaleString()} preview components.`, 84);

  const outlineStats = computeStatsFromOutline(outlineLoops, report);
  const pcbStats: PcbStats = { width: outlineStats?.width ?? 0, height: outlineStats?.height ?? 0, thickness };
  if (components.length === 0) issues.push(odbIssue("COMPONENTS_EMPTY"));

  const debug: OdbPreviewResult["debug"] = {
    totalEntries: entries.length,
    placementCandidateCount: kept.length,
    matchedPlacementPaths,
    extractedThickness,
    detectedUnit: jobUnit,
    rotationMode: rotation.mode,
    rotationDecision: rotation.decision,
    diagnostics: summarizeDiagnostics(issues),
    holdsJob: holdsOdbJob(entries),
  };
  if (mainStep !== undefined) debug.sourceStep = mainStep;
  if (sourceApp !== undefined) debug.sourceApp = sourceApp;
  return {
    components,
    boardOutline: outlineLoops,
    boardSections: [],
    drilledHoles: drill.holes,
    pcbStats,
    stackup,
    count: components.length,
    debug,
  };
}
