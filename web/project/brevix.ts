// The project file: a PcbProject wrapped in a document with a format tag and a version.
import { pathExists, pickBrevixSavePath, readTextFile, writeTextFile } from "@/shell/bridge";
import { getDbSettings, setActiveProjectPath, touchRecentProject } from "@/settings/native";

import { touchWorkspaceProject, updateWorkspaceProjectSourceFormat } from "./native";
import { normalizeOpenedPcbProject } from "./normalize";
import { SHARED_PART_FIELDS, type PartFieldKind } from "./partFields";
import { nonFinitePath, stringifyInSlices, type Slicing } from "./slicedJson";
import type { PcbProject } from "./types";
import { isFiniteNumber } from "./numbers";

export const BREVIX_SCHEMA = "haldrovex.brevix";
export const LEGACY_BREVIX_SCHEMAS: readonly string[] = ["pravolent-bridge.brevix"];
export const BREVIX_VERSION = 5;
export const BREVIX_EXTENSION = ".brevix";

export const INVALID_STRUCTURE = "Invalid .brevix file structure";
export const UNSUPPORTED_VERSION = "Unsupported project version. Re-import the source PCB data.";

/** A real project nests about ten levels; far deeper values overflow the stack of every later
 *  reader (the signature, the store, the STEP export's native reader). */
export const MAX_BREVIX_NESTING = 256;
export const TOO_DEEP = `Project file nests values deeper than ${MAX_BREVIX_NESTING} levels`;

export interface BrevixSnapshot {
  schema: string;
  version: number;
  savedAt: string;
  project: PcbProject;
  [key: string]: unknown;
}

export interface BrevixSaveRequest {
  snapshotInput: { project: PcbProject };
  forcePickPath: boolean;
  activeProjectPath: string | null;
  /** False where no dialog may open (the window is closing): a project without a file and
   *  without a default location then fails with NO_PROJECT_FOLDER_TEXT. */
  allowDialog?: boolean;
}

export const NO_PROJECT_FOLDER_TEXT = "No folder for a new project file was found (the database folder is not set)";

export interface BrevixSaveResult {
  targetPath: string;
  activeProjectPath: string | null;
  savedSignature: string;
}

export interface BrevixOpenResult {
  snapshot: BrevixSnapshot;
  activeProjectPath: string | null;
  savedSignature: string;
}

// By project, which is replaced, never changed: the page signs each new project to tell whether
// it is saved, and a save signs the same project again.
const signatures = new WeakMap<PcbProject, string>();

/** The compact JSON text of a project; equal content in another member order differs. */
export function projectSignature(project: PcbProject): string {
  let signature = signatures.get(project);
  if (signature === undefined) {
    signature = JSON.stringify(project);
    signatures.set(project, signature);
  }
  return signature;
}

/**
 * `projectSignature`, taken in slices between which the page handles its input; null when
 * `slicing.stale` stopped it.
 */
export async function projectSignatureInSlices(project: PcbProject, slicing: Slicing = {}): Promise<string | null> {
  const known = signatures.get(project);
  if (known !== undefined) return known;
  const signature = await stringifyInSlices(project, 0, slicing);
  if (signature !== null) signatures.set(project, signature);
  return signature;
}

export function isSupportedBrevixSchema(value: unknown): boolean {
  return value === BREVIX_SCHEMA || (typeof value === "string" && LEGACY_BREVIX_SCHEMAS.includes(value));
}

// ---- structural check -------------------------------------------------------------------------

type Rec = Record<string, unknown>;

const isObject = (v: unknown): v is Rec => typeof v === "object" && v !== null && !Array.isArray(v);
const isText = (v: unknown): v is string => typeof v === "string";
const has = (o: Rec, key: string) => Object.hasOwn(o, key);
/** Optional: missing, or present with a value of the kind (null fails). */
const optional = (o: Rec, key: string, test: (v: unknown) => boolean) => !has(o, key) || test(o[key]);
const inSet = (set: readonly string[]) => (v: unknown) => v !== null && v !== undefined && set.includes(String(v));
const listOf = (test: (v: unknown) => boolean) => (v: unknown) => Array.isArray(v) && v.every(test);

const BOARD_SECTION_KINDS = ["routeOutline", "routeKeepout", "placeKeepout", "viaKeepout", "placeRegion"] as const;
const IDF_OWNERS = ["UNOWNED", "MCAD", "ECAD"] as const;
const STACKUP_SOURCES = ["matrix", "stackup", "merged", "default", "user"] as const;
const STACKUP_LAYER_TYPES = [
  "signal", "plane", "power", "ground", "dielectric", "mask", "soldermask", "silkscreen", "drill", "mechanical", "other",
] as const;
const STACKUP_LAYER_SIDES = ["TOP", "INNER", "BOTTOM", "UNKNOWN"] as const;
const PLACEMENT_STATUSES = ["PLACED", "UNPLACED", "MCAD", "ECAD"] as const;

const isArcFields = (p: Rec) =>
  optional(p, "angle", isFiniteNumber) && optional(p, "arcCenterX", isFiniteNumber) && optional(p, "arcCenterY", isFiniteNumber);

const isOutlinePoint = (v: unknown) =>
  isObject(v) && isFiniteNumber(v.x) && isFiniteNumber(v.y) && isFiniteNumber(v.id) && isArcFields(v);

const isGeoPoint = (v: unknown) => isObject(v) && isFiniteNumber(v.x) && isFiniteNumber(v.y) && isArcFields(v);

export function isValidBoardHole(v: unknown): boolean {
  return (
    isObject(v) &&
    isFiniteNumber(v.dia) &&
    isFiniteNumber(v.x) &&
    isFiniteNumber(v.y) &&
    (v.plating === "PTH" || v.plating === "NPTH") &&
    isText(v.assoc) &&
    isText(v.type) &&
    isText(v.owner)
  );
}

export function isValidBoardSection(v: unknown): boolean {
  return (
    isObject(v) &&
    inSet(BOARD_SECTION_KINDS)(v.kind) &&
    inSet(IDF_OWNERS)(v.owner) &&
    listOf(isText)(v.lines) &&
    ["layer", "side", "group"].every((k) => optional(v, k, isText)) &&
    optional(v, "heightMm", isFiniteNumber)
  );
}

export function isValidStackupLayer(v: unknown): boolean {
  if (!isObject(v)) return false;
  return (
    isText(v.id) &&
    isText(v.name) &&
    isFiniteNumber(v.order) &&
    inSet(STACKUP_LAYER_TYPES)(v.type) &&
    optional(v, "side", inSet(STACKUP_LAYER_SIDES)) &&
    optional(v, "source", inSet(STACKUP_SOURCES)) &&
    optional(v, "material", isText) &&
    optional(v, "raw", isText) &&
    ["thickness", "coverPercent", "copperThickness", "dielectricThickness", "er", "lossTangent"].every((k) =>
      optional(v, k, isFiniteNumber),
    )
  );
}

const isValidStackup = (v: unknown) =>
  isObject(v) &&
  inSet(STACKUP_SOURCES)(v.source) &&
  optional(v, "totalThickness", isFiniteNumber) &&
  listOf(isValidStackupLayer)(v.layers) &&
  listOf(isText)(v.warnings);

// Optional members that the workspace, the exports and the library write-back read as text or
// as numbers; a value of another kind failed there, long after the file was opened.
const optionalPartFields = (kind: PartFieldKind) =>
  SHARED_PART_FIELDS.filter((f) => f.kind === kind && !("required" in f)).map((f) => f.project);
const PART_TEXTS = optionalPartFields("text");
const PART_NUMBERS = ["lengthMm", "widthMm", ...optionalPartFields("number")];
const METADATA_TEXTS = ["sourceFormat", "idfVersion", "units", "sourceFileName", "odbSourceFileName", "odbSourcePath", "odbStep"];

export function isValidPartDefinition(v: unknown): boolean {
  if (!isObject(v) || !isText(v.partNumber)) return false;
  if (!PART_NUMBERS.every((k) => optional(v, k, isFiniteNumber))) return false;
  if (!PART_TEXTS.every((k) => optional(v, k, isText))) return false;
  if (!optional(v, "geometry", listOf(listOf(isGeoPoint)))) return false;
  const thermal = v.thermal;
  if (!isObject(thermal) || !isObject(thermal.tim) || !isObject(thermal.via)) return false;
  return (
    typeof thermal.tim.enabled === "boolean" &&
    isFiniteNumber(thermal.tim.thicknessMm) &&
    isText(thermal.tim.materialName) &&
    typeof thermal.via.enabled === "boolean" &&
    isText(thermal.via.materialName)
  );
}

function isValidInstance(v: unknown, parts: Rec): boolean {
  return (
    isObject(v) &&
    isText(v.refDes) &&
    isText(v.partId) &&
    Object.hasOwn(parts, v.partId) &&
    optional(v, "placementStatus", inSet(PLACEMENT_STATUSES)) &&
    isFiniteNumber(v.x) &&
    isFiniteNumber(v.y) &&
    isFiniteNumber(v.rotation) &&
    isText(v.side) &&
    typeof v.active === "boolean" &&
    optional(v, "activeSetByUser", (b) => typeof b === "boolean") &&
    typeof v.visible === "boolean" &&
    optional(v, "z", isFiniteNumber) &&
    optional(v, "heightMm", isFiniteNumber) &&
    optional(v, "powerDissipationW", isFiniteNumber)
  );
}

function isValidProject(v: unknown): boolean {
  if (!isObject(v)) return false;
  const { board, metadata, parts, instances } = v;
  if (!isObject(board) || !isObject(metadata) || !isObject(parts) || !isObject(instances)) return false;
  if (!METADATA_TEXTS.every((k) => optional(metadata, k, isText))) return false;
  if (!listOf(listOf(isOutlinePoint))(board.outlineLoops)) return false;
  if (!listOf(isValidBoardHole)(board.drilledHoles)) return false;
  if (!isFiniteNumber(board.thicknessMm)) return false;
  if (!optional(board, "sections", listOf(isValidBoardSection))) return false;
  if (!optional(board, "stats", (s) => isObject(s) && isFiniteNumber(s.width) && isFiniteNumber(s.height))) return false;
  if (!optional(board, "stackup", isValidStackup)) return false;
  return Object.values(parts).every(isValidPartDefinition) && Object.values(instances).every((i) => isValidInstance(i, parts));
}

// ---- reading and writing ----------------------------------------------------------------------

/** Whether the JSON text opens more than `limit` arrays and objects inside each other; strings
 *  are skipped. Runs before the text is parsed, without recursion. */
export function jsonNestsDeeperThan(text: string, limit: number): boolean {
  let depth = 0;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (c === 0x5c) i++; // the escaped character
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) {
      inString = true;
    } else if (c === 0x7b || c === 0x5b) {
      if (++depth > limit) return true;
    } else if (c === 0x7d || c === 0x5d) {
      depth--;
    }
  }
  return false;
}

/** Reads a document; throws an Error with one of the reader messages. */
export function parseBrevixText(text: string): BrevixSnapshot {
  // Editors on Windows (Notepad among them) start a UTF-8 file with a byte-order mark, which
  // JSON does not allow: it is read past, not refused.
  const json = text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
  if (jsonNestsDeeperThan(json, MAX_BREVIX_NESTING)) throw new Error(TOO_DEEP);
  let value: unknown;
  try {
    value = JSON.parse(json);
  } catch (e) {
    throw new Error(`Invalid .brevix JSON: ${String(e)}`);
  }
  if (typeof value !== "object" || value === null) throw new Error(INVALID_STRUCTURE);
  const doc = value as Rec;
  if (!isSupportedBrevixSchema(doc.schema)) throw new Error(INVALID_STRUCTURE);
  if (doc.version !== BREVIX_VERSION) throw new Error(UNSUPPORTED_VERSION);
  if (!isObject(doc) || !isValidProject(doc.project)) throw new Error(INVALID_STRUCTURE);
  return { ...doc, schema: BREVIX_SCHEMA } as BrevixSnapshot;
}

/** The path of the first non-finite number in a value, or null; JSON would write it as null. */
export function findNonFiniteNumber(value: unknown, path = "project"): string | null {
  return nonFinitePath(value, path);
}

const notFinite = (path: string) => new Error(`Project holds a value that is not a finite number (${path}); it was not saved.`);

function brevixDocument(project: PcbProject, savedAt: Date) {
  return { schema: BREVIX_SCHEMA, version: BREVIX_VERSION, savedAt: savedAt.toISOString(), project };
}

export function serializeBrevixSnapshot(project: PcbProject, savedAt: Date = new Date()): string {
  // A non-finite number would be written as null and the file would not open again.
  const bad = findNonFiniteNumber(project);
  if (bad) throw notFinite(bad);
  return JSON.stringify(brevixDocument(project, savedAt), null, 2);
}

/** `serializeBrevixSnapshot`, written in slices between which the page handles its input. */
export async function serializeBrevixSnapshotInSlices(project: PcbProject, savedAt: Date = new Date(), slicing: Slicing = {}): Promise<string> {
  const text = await stringifyInSlices(brevixDocument(project, savedAt), 2, { ...slicing, nonFinite: notFinite });
  if (text === null) throw new Error("The project was not saved: its writing was stopped.");
  return text;
}

/** The base name of a project's files: its source file name without the last extension. */
export function projectBaseName(project: PcbProject): string {
  const name = project.metadata?.sourceFileName || "project";
  return name.replace(/\.[^.]+$/, "");
}

function utcStamp(d: Date): string {
  const p = (n: number) => String(n).padStart(2, "0");
  return (
    `${String(d.getUTCFullYear()).padStart(4, "0")}${p(d.getUTCMonth() + 1)}${p(d.getUTCDate())}_` +
    `${p(d.getUTCHours())}${p(d.getUTCMinutes())}${p(d.getUTCSeconds())}`
  );
}

function joinPath(folder: string, fileName: string): string {
  return `${folder.replace(/[/\\]+$/, "")}/${fileName}`;
}

/**
 * Where a new project file goes: the database folder. When the plain name is taken, a UTC time
 * stamp is added, and a counter after that, so another project is never overwritten.
 */
export async function resolveDefaultProjectPath(baseName: string, now: () => Date = () => new Date()): Promise<string | null> {
  try {
    const settings = await getDbSettings();
    const folder = (settings.databasePath ?? "").trim() || (settings.defaultDatabasePath ?? "").trim();
    if (!folder) return null;
    const plain = joinPath(folder, `${baseName}${BREVIX_EXTENSION}`);
    if (!(await pathExists(plain))) return plain;
    const stamped = `${baseName}_${utcStamp(now())}`;
    let candidate = joinPath(folder, `${stamped}${BREVIX_EXTENSION}`);
    for (let n = 2; await pathExists(candidate); n++) {
      candidate = joinPath(folder, `${stamped}_${n}${BREVIX_EXTENSION}`);
    }
    return candidate;
  } catch {
    return null;
  }
}

async function recordProjectFile(path: string, reason: "opened" | "saved", project: PcbProject): Promise<string | null> {
  await touchRecentProject(path);
  await touchWorkspaceProject(path, reason);
  await updateWorkspaceProjectSourceFormat(path, project.metadata?.sourceFormat ?? null);
  return setActiveProjectPath(path);
}

export async function openBrevixFile(path: string): Promise<BrevixOpenResult> {
  const text = await readTextFile(path);
  const parsed = parseBrevixText(text);
  const project = normalizeOpenedPcbProject(parsed.project);
  const snapshot: BrevixSnapshot = { ...parsed, project };
  const activeProjectPath = await recordProjectFile(path, "opened", project);
  return { snapshot, activeProjectPath, savedSignature: projectSignature(project) };
}

export async function saveBrevixFile(request: BrevixSaveRequest): Promise<BrevixSaveResult | null> {
  const project = request.snapshotInput.project;
  const baseName = projectBaseName(project);
  let target: string | null;
  if (request.forcePickPath) target = await pickBrevixSavePath(`${baseName}${BREVIX_EXTENSION}`);
  else if (request.activeProjectPath) target = request.activeProjectPath;
  else {
    target = await resolveDefaultProjectPath(baseName);
    if (!target && request.allowDialog === false) throw new Error(NO_PROJECT_FOLDER_TEXT);
    target ??= await pickBrevixSavePath(`${baseName}${BREVIX_EXTENSION}`);
  }
  if (!target) return null;
  // The autosave runs while the user works on: its text is built in slices, so a keystroke
  // never waits behind the whole project.
  const text = await serializeBrevixSnapshotInSlices(project);
  await writeTextFile(target, text);
  const activeProjectPath = await recordProjectFile(target, "saved", project);
  const savedSignature = (await projectSignatureInSlices(project)) ?? projectSignature(project);
  return { targetPath: target, activeProjectPath, savedSignature };
}

