// One ODB++ import: the worker's preview becomes a matched project in the store, with the
// diagnostics and facts the dialog shows, and log lines for every step.
import { archiveFailureOf, type ArchiveFailure } from "@/import/archive/failure";
import type { OdbDiagnosticsSummary } from "@/import/diagnostics/types";
import { importErrorsNotice, matchIdfProjectToLibrary } from "@/import/idf/importFlow";
import type { PartRecord } from "@/project/libraryRecords";
import { getOwn } from "@/project/keyed";
import { isPositiveNumber as positive } from "@/project/numbers";
import type { ImportStore } from "@/project/store";
import { boardMatchKeys, type BoardLibraryParts } from "@/project/boardLibraryParts";
import { errorText } from "@/shell/errorText";
import type { OdbDiagnosticsMetadata, OdbPreviewResult, OdbRotationMode } from "../domain/diagnostics";
import { EMPTY_ODB_DIAGNOSTICS_SUMMARY } from "../domain/diagnostics";
import { buildProjectFromOdbPreview, componentSpreadStats, fillPartShapesFromSizes } from "./buildProject";
import { addHeightCoverageDiagnostic, addOwnHeightDiagnostic, countHeightCoverage, countOwnHeights } from "./heightCoverage";
import { markOdbImport } from "./importMarks";
import type { OdbLog } from "./requestPreview";

export interface OdbImportDeps {
  requestPreview: (file: File, mode: OdbRotationMode) => Promise<OdbPreviewResult>;
  getParts: () => Promise<PartRecord[]>;
  /**
   * The library's parts matching the board's keys, and its size. When given, it is asked once
   * the board is built, in place of `getParts` (which reads the whole library).
   */
  matchParts?: (keys: string[]) => Promise<BoardLibraryParts>;
  /** Where the board and its ODB++ side go, in one step once the import has them all. */
  store: ImportStore;
  /** Discards the diagnostics dialog's kept data. */
  clearDiagnosticsDialogData: () => void;
  addLog: OdbLog;
  resetProjectLifecycleState: () => Promise<void>;
  /** Shows a failure to the user (a toast); the log has it too. */
  notifyError?: (title: string, description: string) => void;
  /** Shows a notice of an import that read with errors (a toast); the log has it too. */
  notifyWarning?: (title: string, description: string) => void;
  now?: () => number;
}

/**
 * Why an import failed, with the text the log shows: what the archive's reader refuses; an
 * archive that reads but holds no ODB++ job ("NO_ODB_JOB", its text naming the file); or, with
 * no code, a failure of the worker or of this code.
 */
export type OdbImportFailure = ArchiveFailure | { code: "NO_ODB_JOB"; message: string } | { code?: undefined; message: string };

export function odbImportFailureOf(e: unknown): OdbImportFailure {
  return archiveFailureOf(e) ?? { message: errorText(e) };
}

/**
 * A failed import in a user's words: which file, and what is wrong with it. The reader's own
 * detail (a decompressor's words in parentheses) stays in the log.
 */
export function describeOdbImportFailure(fileName: string, failure: OdbImportFailure): string {
  switch (failure.code) {
    case "UNSUPPORTED_FORMAT":
      return `${fileName} is not an ODB++ archive: choose a .zip, .tgz or .tar.gz file.`;
    case "NO_ODB_JOB":
      return failure.message;
    case undefined:
      return `${fileName}: ${failure.message}`;
    default:
      return `${fileName}: ${failure.summary}`;
  }
}

const TAGS = { error: "ERROR", warning: "WARN", info: "INFO" } as const;

function logIssues(summary: OdbDiagnosticsSummary, addLog: OdbLog): void {
  if (summary.issues.length === 0) return;
  addLog(`[ODB Parser] ${summary.warningCount} warning(s), ${summary.errorCount} error(s).`, summary.errorCount > 0 ? "error" : "info");
  for (const issue of summary.issues.slice(0, 10)) {
    addLog(`[ODB Parser][${TAGS[issue.level]}][${issue.code}] ${issue.message}`, issue.level === "error" ? "error" : "info");
  }
  if (summary.issues.length > 10) addLog(`[ODB Parser] ${summary.issues.length - 10} more issue(s) omitted`, "info");
}


export async function runOdbImport(file: File, clear: boolean, mode: OdbRotationMode, deps: OdbImportDeps): Promise<void> {
  const fail = (failure: OdbImportFailure) => {
    deps.addLog(`ODB++ process error: ${failure.message}`, "error");
    deps.notifyError?.("ODB++ import failed", describeOdbImportFailure(file.name, failure));
  };
  try {
    await deps.store.getState().runBusy(() => importArchive(file, clear, mode, deps, fail));
  } catch (e) {
    fail(odbImportFailureOf(e));
  }
}

async function importArchive(file: File, clear: boolean, mode: OdbRotationMode, deps: OdbImportDeps, fail: (failure: OdbImportFailure) => void): Promise<void> {
  const now = deps.now ?? Date.now;
  const { addLog } = deps;
  const store = deps.store.getState();
  addLog(`Loading ODB++ archive: ${file.name}`, "info");
  store.setProgress(10);
  const started = now();
  // Parsed before anything is cleared: an archive that cannot be read leaves the open project,
  // its file binding and its ODB++ side as they were.
  // The library answers while the worker parses, so matching needs no wait of its own.
  const partsRead = deps.matchParts ? undefined : deps.getParts();
  partsRead?.catch(() => {});
  const result = await deps.requestPreview(file, mode);
  // Any archive reads into an empty board; one that is no job at all must not replace the open one.
  if (result.debug?.holdsJob === false) {
    fail({ code: "NO_ODB_JOB", message: `${file.name} holds no ODB++ job: it has no matrix/matrix and no steps folder; nothing was imported.` });
    return;
  }
  if (clear) {
    // Not awaited: the binding is dropped at once, and the settings' write of it needs no wait
    // before the imported board (a new, unsaved project) is built.
    deps.resetProjectLifecycleState().catch((e) => console.error(e));
  }
  deps.clearDiagnosticsDialogData();
  const debug = result.debug;
  const explicitThicknessMm = Number.isFinite(debug?.extractedThickness) ? (debug.extractedThickness as number) : null;
  const summary = debug?.diagnostics ?? EMPTY_ODB_DIAGNOSTICS_SUMMARY;
  logIssues(summary, addLog);
  const diagnosticsRunAt = now();
  addLog(`[ODB] Preview parsing finished in ${Math.round(diagnosticsRunAt - started)} ms`, "success");
  store.setProgress(40);

  const unit = debug?.detectedUnit === "INCH" || debug?.detectedUnit === "MM" ? debug.detectedUnit : undefined;
  let project = buildProjectFromOdbPreview(result, unit);
  markOdbImport("project-built");
  project.metadata.sourceFileName = file.name;
  project.metadata.odbSourceFileName = file.name;
  const filePath = (file as File & { path?: unknown }).path;
  if (typeof filePath === "string" && filePath.trim() !== "") project.metadata.odbSourcePath = filePath.trim();

  const direct = new Set<string>();
  for (const c of result.components) {
    const instance = getOwn(project.instances, c.refDes);
    if (instance && positive(c.height)) direct.add(instance.partId.trim());
  }
  fillPartShapesFromSizes(project, result.components);
  // The outline is the board's size; the component spread stands in only when it gave none.
  const stats = project.board.stats;
  if (!(stats && stats.width > 0 && stats.height > 0)) {
    const spread = componentSpreadStats(result.components);
    if (spread) project.board.stats = spread;
  }
  markOdbImport("shapes-filled");

  try {
    addLog("[ODB] Loading thermal library for matching...", "info");
    const matchStarted = now();
    const { parts, libraryCount } = deps.matchParts
      ? await deps.matchParts(boardMatchKeys(project))
      : await partsRead!.then((all) => ({ parts: all, libraryCount: all.length }));
    markOdbImport("parts-in-hand");
    store.setLibraryCount(libraryCount);
    // The project was built here and nothing else holds it yet.
    const outcome = matchIdfProjectToLibrary(project, parts, { inPlace: true });
    project = outcome.project;
    markOdbImport("matched");
    addLog(`[ODB] Thermal matching finished in ${Math.round(now() - matchStarted)} ms; active by PN: ${outcome.active}`, "success");
  } catch {
    // A library that cannot be read leaves the board unmatched; the import goes on.
  }

  const coverage = countHeightCoverage(project, direct);
  const line = (label: string, c: typeof coverage.parts) =>
    addLog(
      `[ODB] Height coverage (${label}): direct=${c.directParsed}, library/derived=${c.libraryOrDerived}, missing=${c.missing}`,
      c.missing > 0 ? "info" : "success",
    );
  line("parts", coverage.parts);
  line("instances", coverage.instances);
  const own = countOwnHeights(project);
  if (own.instances > 0) addLog(`[ODB] Own heights: ${own.instances} component(s) of ${own.parts} part(s) differ from others of their part`, "info");
  const withCoverage = addHeightCoverageDiagnostic(debug?.diagnostics ?? { ...EMPTY_ODB_DIAGNOSTICS_SUMMARY, issues: [] }, coverage);
  const diagnostics = addOwnHeightDiagnostic(withCoverage, own);

  const metadata: OdbDiagnosticsMetadata = {
    diagnosticsRunAt,
    detectedUnit: debug?.detectedUnit,
    rotationMode: debug?.rotationMode ?? (mode === "cw" ? "cw" : "raw"),
    rotationDecision: debug?.rotationDecision,
    sourceApp: debug?.sourceApp,
    componentCount: result.components.length,
    archiveEntryCount: debug?.totalEntries,
    placementCandidateCount: debug?.placementCandidateCount,
    matchedPlacementFileCount: debug?.matchedPlacementPaths.length,
    stackupLayerCount: result.stackup?.layers.length,
    boardWidth: result.pcbStats?.width,
    boardHeight: result.pcbStats?.height,
    boardThickness: result.pcbStats?.thickness,
    heightDirectPartCount: coverage.parts.directParsed,
    heightLibraryOrDerivedPartCount: coverage.parts.libraryOrDerived,
    heightMissingPartCount: coverage.parts.missing,
    heightDirectInstanceCount: coverage.instances.directParsed,
    heightLibraryOrDerivedInstanceCount: coverage.instances.libraryOrDerived,
    heightMissingInstanceCount: coverage.instances.missing,
  };

  store.setProgress(60);
  markOdbImport("store-set-start");
  // An archive that states no thickness leaves the text as it was.
  const thickness = result.pcbStats?.thickness;
  store.loadImportedBoard({
    project,
    fileName: file.name,
    // A fresh import forgets the IDF pair; a re-read of the same archive has none to forget.
    files: clear ? { emnFile: null, empFile: null } : undefined,
    thicknessText: positive(thickness) ? String(thickness) : undefined,
    viewMode: "2d",
    odb: { archive: file, explicitThicknessMm, diagnostics, diagnosticsMetadata: metadata },
  });
  markOdbImport("store-set");
  if (result.components.length === 0) {
    addLog("ODB++ loaded, but no components were parsed from EDA data.", "error");
    if (debug) addLog(`ODB debug: candidates=${debug.placementCandidateCount}, matched=${debug.matchedPlacementPaths.length}`, "info");
  } else {
    addLog(`ODB++ preview: ${result.components.length} components loaded`, "success");
  }
  if (result.drilledHoles.length > 0) addLog(`ODB++ drill holes: ${result.drilledHoles.length} parsed`, "success");
  store.setProgress(100);
  if (summary.errorCount > 0) {
    const notice = importErrorsNotice(file.name, summary.errorCount);
    addLog(notice, "error");
    deps.notifyWarning?.("ODB++ import finished with errors", notice);
  }
  addLog(`[ODB] Import completed in ${Math.round(now() - started)} ms`, "success");
  addLog("ODB++ loaded. Use Tool -> Export ODB++ to process and download.", "success");
}
