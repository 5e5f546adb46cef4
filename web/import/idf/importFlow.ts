// The IDF import: pick the board file, find its library file beside it, read both, build the
// project, match it against the component library and hand it to the store. Everything the flow
// touches outside itself comes in through `IdfImportDeps`, so it runs the same under test.

import type { PartRecord } from "@/project/libraryRecords";
import { findNonFiniteNumber } from "@/project/brevix";
import type { ImportStore, NamedTextFile } from "@/project/store";
import type { PcbProject } from "@/project/types";
import { basename } from "@/shell/bridge";
import { errorText } from "@/shell/errorText";
import { boardMatchKeys, type BoardLibraryParts } from "@/project/boardLibraryParts";
import { DEFAULT_MATCH_CONFIG, matchProjectAndActivate, toLibraryMatchRecord, type MatchOptions } from "@/project/matching";

import { MAX_IDF_FILE_BYTES, refuseFileAboveLimit } from "../fileSizeLimits";

import { decodeIdfText } from "./decode";
import { parseEmn } from "./emn";
import { hasBoardFileRecord } from "./header";
import { readEmpBlocks } from "./emp";
import { defaultBodyNotice, libraryPartIssues, resolveLibraryParts, type LibraryPartResolution } from "./libraryParts";
import { applyEmpPartData, buildProjectFromIdf, collectEmpPartData } from "./project";
import type { ImportDiagnostic } from "../diagnostics/types";

export type ImportLogLevel = "info" | "success" | "error";

/** A file read whole from disk: its name and its decoded text. */
export interface IdfTextFile extends NamedTextFile {
  readonly content: string;
}

export interface IdfFilePair {
  emnFile: IdfTextFile;
  empFile: IdfTextFile | null;
  /** The library file path looked for (the one found, when found). */
  empPath: string;
  empFound: boolean;
}

export interface IdfFileIo {
  readBytes: (path: string) => Promise<Uint8Array>;
  pathExists: (path: string) => Promise<boolean>;
  /** A file's size from its metadata; with it, a file past the limit is refused unread. */
  fileSize?: (path: string) => Promise<number>;
}

export interface IdfNotifier {
  error: (title: string, description: string) => void;
  warning: (title: string, description: string) => void;
}

export interface IdfImportDeps {
  store: ImportStore;
  /** Discards the diagnostics dialog's kept data (the board's arrival forgets the ODB++ side). */
  clearDiagnosticsDialogData: () => void;
  resetProjectLifecycleState: () => Promise<void>;
  addLog: (message: string, level?: ImportLogLevel) => void;
  getParts: () => Promise<PartRecord[]>;
  /**
   * The library's parts matching the board's keys, and its size. When given, it is asked once
   * the board is built, in place of `getParts` (which reads the whole library).
   */
  matchParts?: (keys: string[]) => Promise<BoardLibraryParts>;
  notify: IdfNotifier;
}

export function idfTextFile(name: string, content: string): IdfTextFile {
  return { name, content, text: async () => content };
}

const BOARD_EXTENSION = /\.emn$/i;

/**
 * Library file names to look for beside a board file, in order: the stem with ".emp" (the name
 * every tool is expected to write), then the extension in the board file's own letter case,
 * then ".EMP". On Linux "main.EMP" and "main.emp" are different files.
 */
export function empPathCandidates(emnPath: string): string[] {
  const hadBackslash = emnPath.includes("\\");
  const path = emnPath.replace(/\\/g, "/");
  const cut = path.lastIndexOf("/");
  const folder = cut >= 0 ? path.slice(0, cut + 1) : "";
  const name = cut >= 0 ? path.slice(cut + 1) : path;
  const ext = BOARD_EXTENSION.exec(name);
  const stem = ext === null ? name : name.slice(0, ext.index);
  const extensions = [".emp"];
  if (ext !== null) {
    const written = ext[0];
    // ".EmN" gives ".EmP": the last letter takes the case of the board file's last letter.
    const mirrored = written.slice(0, 3) + (written[3] === "N" ? "P" : "p");
    if (!extensions.includes(mirrored)) extensions.push(mirrored);
  }
  if (!extensions.includes(".EMP")) extensions.push(".EMP");
  return extensions.map((e) => {
    const joined = folder + stem + e;
    return hadBackslash ? joined.replace(/\//g, "\\") : joined;
  });
}

/** The first of `candidates` that exists, from the `from`th on; null when none does. */
async function firstExisting(
  candidates: readonly string[],
  pathExists: (path: string) => Promise<boolean>,
  from = 0,
): Promise<string | null> {
  for (let i = from; i < candidates.length; i++) {
    if (await pathExists(candidates[i])) return candidates[i];
  }
  return null;
}

/** The library file beside a board file: the first candidate that exists, else the first. */
export async function resolveEmpPath(
  emnPath: string,
  pathExists: (path: string) => Promise<boolean>,
): Promise<{ empPath: string; empFound: boolean }> {
  const candidates = empPathCandidates(emnPath);
  const found = await firstExisting(candidates, pathExists);
  return found === null ? { empPath: candidates[0], empFound: false } : { empPath: found, empFound: true };
}

/** A point on the page's performance timeline: the desktop benchmark reads where an import's time went. */
function mark(name: string): void {
  if (typeof performance !== "undefined" && typeof performance.mark === "function") performance.mark(name);
}

/** Bytes decoded as UTF-8 with replacement: one stray byte must not fail an import. */
async function readIdfFile(path: string, io: IdfFileIo, label: string): Promise<IdfTextFile> {
  if (io.fileSize !== undefined) refuseFileAboveLimit(basename(path), await io.fileSize(path), MAX_IDF_FILE_BYTES, "an IDF file");
  const bytes = await io.readBytes(path);
  mark(`idf-${label}-bytes`);
  const file = idfTextFile(basename(path), decodeIdfText(bytes));
  mark(`idf-${label}-decoded`);
  return file;
}

/**
 * Reads the board file and, when it is there, its library file. The library file's usual name is
 * looked for and read while the board file is still on its way. Fails with the first failing
 * step's text, the board file's read first.
 */
export async function loadIdfFilePairFromEmnPath(emnPath: string, io: IdfFileIo): Promise<IdfFilePair> {
  const candidates = empPathCandidates(emnPath);
  // The existence check, the board file's read and the usual library file's read all go out at
  // once, so the host answers them one after the other without waiting for the page in between.
  // The library file's read counts only when the check finds the file; otherwise its failure is
  // dropped and the other names are looked for.
  const usualExists = io.pathExists(candidates[0]);
  const emnRead = readIdfFile(emnPath, io, "emn");
  const usualRead = readIdfFile(candidates[0], io, "emp");
  usualRead.catch(() => undefined);
  const empRead = (async () => {
    if (await usualExists) return { empPath: candidates[0], empFound: true, empFile: await usualRead };
    const found = await firstExisting(candidates, io.pathExists, 1);
    if (found === null) return { empPath: candidates[0], empFound: false, empFile: null };
    return { empPath: found, empFound: true, empFile: await readIdfFile(found, io, "emp") };
  })();
  // When the board file fails, its error is the one reported; this one is only waited for.
  empRead.catch(() => undefined);
  const emnFile = await emnRead;
  const { empFile, empPath, empFound } = await empRead;
  return { emnFile, empFile, empPath, empFound };
}

export interface IdfProjectBuild {
  project: PcbProject;
  /** Library definitions with an outline, placed or not. */
  outlineCount: number;
  /** Issues of level error in both files: the diagnostics dialog lists them. */
  errorCount: number;
  /** Which library block each placement took, and which got none. */
  library: LibraryPartResolution;
  /** Warnings of the pair: placements matched by a geometry name, placements with the default body. */
  libraryIssues: ImportDiagnostic[];
  /** How many components get the default body, for the import's notice; absent when none does. */
  defaultBodyNotice?: string;
}

/**
 * Why the chosen files give no board: "NOT_AN_IDF_BOARD", a board file that holds nothing of one
 * (its text names the file); "VALUE_NOT_FINITE", a value that does not come out as a finite
 * number of millimetres.
 */
export type IdfBuildFailureCode = "NOT_AN_IDF_BOARD" | "VALUE_NOT_FINITE";

/** The files are at fault, not this code: no import is made of them. */
export class IdfBuildError extends Error {
  readonly code: IdfBuildFailureCode;
  constructor(code: IdfBuildFailureCode, message: string) {
    super(message);
    this.code = code;
  }
}

/**
 * The project of a board file and its library file (or none), before any library matching.
 * Throws when a value does not come out as a finite number of millimetres, and when the board
 * file has neither a BOARD_FILE header nor any outline or placement (`emnName` names it then).
 */
export function buildIdfProjectFromTexts(
  emnText: string,
  empText: string | null,
  emnName = "The board file",
  empFileName = "The library file",
): IdfProjectBuild {
  const emn = parseEmn(emnText);
  mark("idf-emn-parsed");
  // Any text file parses into an empty board; a real board file with an odd header still has
  // its outline or placements, and imports with its diagnostics.
  if (!hasBoardFileRecord(emn.sections.header) && emn.outlineLoops.length === 0 && emn.components.length === 0) {
    throw new IdfBuildError(
      "NOT_AN_IDF_BOARD",
      `${emnName} is not an IDF board file: it has no .HEADER section naming BOARD_FILE and no board outline or placement; nothing was imported.`,
    );
  }
  const project = buildProjectFromIdf(emn);
  mark("idf-project-built");
  let outlineCount = 0;
  let errorCount = 0;
  for (const d of emn.diagnostics ?? []) if (d.level === "error") errorCount++;
  let library: LibraryPartResolution;
  if (empText !== null) {
    const blocks = readEmpBlocks(empText);
    library = resolveLibraryParts(emn.components, blocks.components);
    const aliased = new Set(library.aliases.values());
    // Only the outlines of the board's own parts (and of the blocks they take by geometry name)
    // are read into points.
    const data = collectEmpPartData(blocks, (key) => Object.hasOwn(project.parts, key) || aliased.has(key));
    mark("idf-emp-parsed");
    applyEmpPartData(project, data, library.aliases);
    outlineCount = data.outlineCount;
    errorCount += data.errorCount;
  } else {
    library = resolveLibraryParts(emn.components, null);
  }
  // Each number read is finite, but one near the largest a double holds overflows once it is
  // scaled to millimetres or spanned by an extent; the project could then never be saved.
  const bad = findNonFiniteNumber(project);
  if (bad) throw new IdfBuildError("VALUE_NOT_FINITE", `The IDF files hold a value that is not a finite number in millimetres (${bad}); nothing was imported.`);
  const empName = empText === null ? null : empFileName;
  return {
    project,
    outlineCount,
    errorCount,
    library,
    libraryIssues: libraryPartIssues(emn, library, empName),
    defaultBodyNotice: defaultBodyNotice(emn, library, empName),
  };
}

/** The notice of an import whose files held errors: the dialog alone is easily missed. */
export function importErrorsNotice(fileName: string, errorCount: number): string {
  return `${fileName} was imported with ${errorCount} ${errorCount === 1 ? "error" : "errors"}: see Diagnostics.`;
}

export interface LibraryMatchOutcome {
  project: PcbProject;
  matched: number;
  total: number;
  active: number;
}

/** Matching by part number, then the active flags, as every caller runs them. */
export function matchIdfProjectToLibrary(
  project: PcbProject,
  parts: readonly PartRecord[],
  options?: MatchOptions,
): LibraryMatchOutcome {
  const records = parts.map(toLibraryMatchRecord);
  const matched = matchProjectAndActivate(project, records, DEFAULT_MATCH_CONFIG, options);
  let matchedCount = 0;
  let total = 0;
  let active = 0;
  for (const key of Object.keys(matched.instances)) {
    const instance = matched.instances[key];
    total++;
    if (instance.active !== false) active++;
    const part = Object.hasOwn(matched.parts, instance.partId) ? matched.parts[instance.partId] : undefined;
    if (part?.match?.status === "matched") matchedCount++;
  }
  return { project: matched, matched: matchedCount, total, active };
}

/**
 * The text of a file already read whole, at once. Awaiting it would let the page render the
 * progress state before the parse, a render no frame ever shows (the parse holds the page).
 */
function textAtHand(file: NamedTextFile): string | undefined {
  const content = (file as Partial<IdfTextFile>).content;
  return typeof content === "string" ? content : undefined;
}

/** The pair's project when both texts are at hand, or the failure of building it; nothing else. */
function buildAtHand(
  emnFile: NamedTextFile,
  empFile: NamedTextFile | null,
): { ok: true; value: IdfProjectBuild } | { ok: false; error: unknown } | undefined {
  const emnText = textAtHand(emnFile);
  const empText = empFile === null ? null : textAtHand(empFile);
  if (emnText === undefined || empText === undefined) return undefined;
  try {
    return { ok: true, value: buildIdfProjectFromTexts(emnText, empText, emnFile.name, empFile?.name) };
  } catch (error) {
    return { ok: false, error };
  }
}

/** Settles in a task of its own, after what the page's queue already holds. */
function nextTask(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/** A promise whose outcome can be read without a wait once it has settled. */
export interface WatchedRead<T> {
  promise: Promise<T>;
  outcome: { ok: true; value: T } | { ok: false; error: unknown } | null;
}

function watchRead<T>(promise: Promise<T>): WatchedRead<T> {
  const read: WatchedRead<T> = { promise, outcome: null };
  promise.then(
    (value) => (read.outcome = { ok: true, value }),
    (error: unknown) => (read.outcome = { ok: false, error }),
  );
  return read;
}

/**
 * The library's parts when the answer is already in (its failure thrown), taken without a wait
 * so the whole import reaches the page in one render; nothing while it is on its way.
 */
function partsAtHand(read: WatchedRead<PartRecord[]>): PartRecord[] | undefined {
  const outcome = read.outcome;
  if (outcome === null) return undefined;
  if (!outcome.ok) throw outcome.error;
  return outcome.value;
}

/**
 * Asks the library for its parts (or takes the answer to a request already made); the answer is
 * watched so it can be taken without a wait.
 */
export function requestParts(deps: IdfImportDeps, asked?: Promise<PartRecord[]>): WatchedRead<PartRecord[]> {
  return watchRead(
    (async () => {
      const parts = await (asked ?? deps.getParts());
      mark("idf-parts-answered");
      return parts;
    })(),
  );
}

/**
 * The library's parts for the board: those its keys match, or the whole library asked for
 * already, taken without a wait when its answer is in (its failure thrown).
 */
function libraryPartsFor(
  project: PcbProject,
  deps: IdfImportDeps,
  partsRead: WatchedRead<PartRecord[]> | undefined,
): BoardLibraryParts | Promise<BoardLibraryParts> {
  if (deps.matchParts !== undefined) return deps.matchParts(boardMatchKeys(project));
  const read = partsRead ?? requestParts(deps);
  const inHand = partsAtHand(read);
  const whole = (parts: PartRecord[]) => ({ parts, libraryCount: parts.length });
  return inHand !== undefined ? whole(inHand) : read.promise.then(whole);
}

/**
 * Builds, matches and stores the project of an IDF pair, reporting each step. `partsRead` is the
 * library request when the caller made it already (while the files were read).
 */
export async function runIdfImport(
  emnFile: NamedTextFile,
  empFile: NamedTextFile | null,
  deps: IdfImportDeps,
  partsRead: WatchedRead<PartRecord[]> | undefined = deps.matchParts ? undefined : requestParts(deps),
): Promise<void> {
  const log = deps.addLog;
  // Files read whole are parsed before anything reaches the store: the parse holds the page
  // either way, and the library's answer, which comes in while the page parses, waits behind the
  // parse in the page's queue. One task lets it in with nothing new to render, and the whole
  // import then reaches the page in one render instead of showing its progress state first.
  const early = buildAtHand(emnFile, empFile);
  if (early !== undefined && partsRead !== undefined && partsRead.outcome === null) {
    await Promise.race([partsRead.promise.catch(() => undefined), nextTask()]);
  }
  const store = deps.store.getState();
  await store.runBusy(() => importBoard(emnFile, empFile, deps, early, partsRead));
  mark("idf-import-done");
  // The page renders the import's result right after this task: the mark tells the render
  // from the work before it.
  setTimeout(() => mark("idf-rendered"), 0);
}

async function importBoard(
  emnFile: NamedTextFile,
  empFile: NamedTextFile | null,
  deps: IdfImportDeps,
  early: ReturnType<typeof buildAtHand>,
  partsRead: WatchedRead<PartRecord[]> | undefined,
): Promise<void> {
  const log = deps.addLog;
  const store = deps.store.getState();
  store.setProgress(0);
  log("Starting process...", "info");
  try {
    store.setProgress(10);
    log("Parsing IDF files...", "info");
    let built: IdfProjectBuild;
    if (early !== undefined) {
      if (!early.ok) throw early.error;
      built = early.value;
    } else {
      const emnText = await emnFile.text();
      const empText = empFile === null ? null : await empFile.text();
      built = buildIdfProjectFromTexts(emnText, empText, emnFile.name, empFile?.name);
    }
    // Only a board that was read replaces the open one: a failure above leaves the open
    // project, its file binding and its ODB++ side as they were.
    deps.clearDiagnosticsDialogData();
    // Not awaited: the imported board is a new, unsaved project from here on.
    deps.resetProjectLifecycleState().catch((e) => console.error(e));
    mark("idf-built");

    store.setProgress(30);
    log("Matching components against thermal library...", "info");
    let project = built.project;
    project.metadata.sourceFileName = emnFile.name;
    try {
      const asked = libraryPartsFor(project, deps, partsRead);
      const { parts, libraryCount } = asked instanceof Promise ? await asked : asked;
      mark("idf-parts-in-hand");
      store.setLibraryCount(libraryCount);
      // The project was built here and nothing else holds it yet.
      const outcome = matchIdfProjectToLibrary(project, parts, { inPlace: true });
      project = outcome.project;
      mark("idf-matched");
      log(`Library match: ${outcome.matched}/${outcome.total} matched; active by PN: ${outcome.active}`, "success");
    } catch (e) {
      console.error(e);
      log("Error connecting to database — thermal matching skipped", "error");
    }

    store.setProgress(50);
    store.loadImportedBoard({ project, fileName: emnFile.name, files: { emnFile, empFile } });
    mark("idf-stored");
    log(`IDF Parsed: Found ${Object.keys(project.instances).length} components`, "success");

    store.setProgress(60);
    if (empFile !== null) log(`Part geometry loaded from EMP for ${built.outlineCount} parts`, "success");
    else log("No EMP file found. 3D geometry will be missing.", "info");
    const byName = built.library.byGeometryName.length;
    if (byName > 0) log(`${byName.toLocaleString("en-US")} components took their library outline by geometry name: see Diagnostics.`, "info");
    if (built.defaultBodyNotice !== undefined) log(built.defaultBodyNotice, "info");

    store.setProgress(100);
    if (built.errorCount > 0) {
      const notice = importErrorsNotice(emnFile.name, built.errorCount);
      log(notice, "error");
      // Without a library file its own warning has said that every part gets the default body.
      const bodies = empFile !== null && built.defaultBodyNotice !== undefined ? ` ${built.defaultBodyNotice}` : "";
      deps.notify.warning("IDF import finished with errors", notice + bodies);
    } else if (empFile !== null && built.defaultBodyNotice !== undefined) {
      deps.notify.warning("Some components have no library outline", built.defaultBodyNotice);
    }
    log("Processing complete! You can now review components and export FloTHERM/FloEFD data.", "success");
  } catch (e) {
    console.error(e);
    const text = errorText(e);
    log(`Processing Error: ${text}`, "error");
    const namesFile = e instanceof IdfBuildError && e.code === "NOT_AN_IDF_BOARD";
    deps.notify.error("IDF import failed", namesFile ? text : `${emnFile.name}: ${text}`);
  }
}

/** Checks the chosen pair, warns about a missing library file, and runs the import. */
export async function openIdfFilePair(
  emnFile: NamedTextFile,
  empFile: NamedTextFile | null,
  missingEmpName: string | undefined,
  deps: IdfImportDeps,
  partsRead?: WatchedRead<PartRecord[]>,
): Promise<void> {
  if (!emnFile.name.toLowerCase().endsWith(".emn")) {
    deps.notify.error("Invalid file", "Please select an .emn board file.");
    return;
  }
  if (empFile === null && missingEmpName !== undefined) {
    deps.notify.warning("EMP file not found", `${missingEmpName} — 3D geometry will be missing.`);
  }
  await runIdfImport(emnFile, empFile, deps, partsRead);
}

/**
 * The "Import IDF..." action: the open dialog, then the pair beside the chosen board file.
 * `partsAsked` is the library's parts when the caller asked for them before the dialog opened.
 */
export async function pickAndOpenIdfFilePair(
  pickEmnFile: () => Promise<string | null>,
  io: IdfFileIo,
  deps: IdfImportDeps,
  partsAsked?: Promise<PartRecord[]>,
): Promise<void> {
  let pair: IdfFilePair;
  // Watched from here, so an answer that came while the dialog was open is taken without a wait.
  let partsRead = partsAsked === undefined ? undefined : requestParts(deps, partsAsked);
  try {
    const path = await pickEmnFile();
    if (!path) return;
    mark("idf-path-picked");
    pair = await loadIdfFilePairFromEmnPath(path, io);
    mark("idf-files-read");
    // Asked before the dialog opened, the answer came while the dialog was open. Otherwise the
    // library is asked once the files are in: the host runs one request at a time, and asked
    // with them its answer went out ahead of the files' bytes. The host makes it while the page
    // parses. A command goes out a microtask after it is called, so one turn lets it leave
    // before the parse holds the page.
    if (partsRead === undefined && deps.matchParts === undefined && BOARD_EXTENSION.test(path)) {
      partsRead = requestParts(deps);
      await Promise.resolve();
    }
  } catch (e) {
    deps.notify.error("Failed to load EMN file", errorText(e));
    return;
  }
  await openIdfFilePair(pair.emnFile, pair.empFile, pair.empFound ? undefined : basename(pair.empPath), deps, partsRead);
}
