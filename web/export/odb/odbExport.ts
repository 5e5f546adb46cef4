// The ODB++ archive re-packed for a CFD tool's EDA bridge: only what a thermal model needs, a
// stack-up file when the job has none, and the library's thermal resistances on every kept
// component record.
import { encodeText, readArchive, type ArchiveEntry, type ArchiveFile } from "@/import/archive";
import { writeArchive } from "@/import/archive/write";
import { decodeLatin1 } from "@/import/archive/text";
import { batchGetParts } from "@/library/native";
import type { PartRecord } from "@/project/libraryRecords";
import { EDITION } from "@/shell/edition";
import type { Stackup, StackupLayer } from "@/project/stackup";

import { isOdbStep, odbJobFolder, placementFileSide, resolveOdbStep } from "@/import/odb";

import { bytesBlob } from "../exportFile";
import { singleLineRecordsText, singleLineText } from "../safeText";
import { COMPONENT_PROPERTIES, EDA_ATTRIBUTES, indexParts, lookupList, odbNumberText, rewriteEdaData, type ResistanceSyntax } from "./cmpRecords";
import {
  collectComponentLayerNames,
  collectThermalLayerNames,
  componentsFileLayer,
  exportEntryPath,
  filterOdbExportPath,
  readMatrixLayerTypes,
  type OdbExportMode,
} from "./thermalLayers";
import { neededSymbolMembers } from "./symbols";
import { renumberingOf, renumberNetReferences, renumberToeprintSubnets, type SubnetRenumbering } from "./netReferences";

export interface OdbExportOptions {
  exportMode?: OdbExportMode;
  activeRefDes?: readonly string[];
  stackup?: Stackup | null;
  /** The step the board was imported from; its component records are the board's. */
  step?: string;
  /** The library's parts by part number or package; a seam for tests. */
  lookUpParts?: (names: string[]) => Promise<PartRecord[]>;
}

export interface OdbExportResult {
  blob: Blob;
  filename: string;
  injectedCount: number;
  cmpCount: number;
  keptCmpCount: number;
}

const EDA_DATA = /(?:^|\/)steps\/[^/]+\/eda\/data$/i;
const STACKUP_FILE = /(?:^|\/)(?:matrix|misc)\/stackup$/i;
// Files this export reads or rewrites; a job may hold them packed by `compress` (".Z"). They are
// written back unpacked; every other member keeps its bytes.
const READ_FILES = /(?:^|\/)(?:matrix\/matrix|(?:matrix|misc)\/stackup|steps\/[^/]+\/eda\/data|components)$/i;
const ARCHIVE_ENDING = /\.(zip|tgz|tar\.gz)$/i;

export function stackupLayerLine(layer: StackupLayer): string {
  // The name is the line's first field, so it holds no blank either.
  const fields = [singleLineText(layer.name).replace(/\s/g, "_")];
  const thickness = layer.thickness ?? layer.dielectricThickness;
  if (thickness !== undefined) fields.push(`thickness=${odbNumberText(thickness)}`);
  if (layer.copperThickness !== undefined) fields.push(`copper=${odbNumberText(layer.copperThickness)}`);
  if (layer.er !== undefined) fields.push(`er=${odbNumberText(layer.er)}`);
  if (layer.lossTangent !== undefined) fields.push(`loss_tangent=${odbNumberText(layer.lossTangent)}`);
  // Last: readers take a material to the end of the line, since material names hold blanks.
  if (layer.material) fields.push(`material=${singleLineText(layer.material)}`);
  return fields.join(" ");
}

export function odbExportFileName(sourceName: string): string {
  const ending = ARCHIVE_ENDING.exec(sourceName)?.[1].toLowerCase();
  const base = sourceName.replace(ARCHIVE_ENDING, "");
  return `${base}_floefd_odbpp${ending === "zip" ? ".zip" : ending === "tar.gz" ? ".tar.gz" : ".tgz"}`;
}

const strictUtf8 = new TextDecoder("utf-8", { fatal: true });
const lenientUtf8 = new TextDecoder("utf-8");

interface RecordText {
  text: string;
  /** Decoded one character per byte (the file is not UTF-8). */
  bytes: boolean;
  encode: (text: string) => Uint8Array;
  /** A line of `text` as the import read it (lenient UTF-8). */
  importLine: (line: string) => string;
  /** The whole file as the import read it. */
  importText: string;
}

// Layout tools write property values in their own code page (a Latin-1 degree sign, say):
// such a text is read and written back byte for byte, so a rewrite changes only the lines it
// touches. The import read the same bytes as UTF-8 with replacement characters, and the
// project's names are those, so names are compared in that reading.
function recordText(data: Uint8Array): RecordText {
  try {
    const text = strictUtf8.decode(data);
    return { text, bytes: false, encode: encodeText, importLine: (line) => line, importText: text };
  } catch {
    return {
      text: decodeLatin1(data),
      bytes: true,
      encode: latin1Bytes,
      importLine: (line) => lenientUtf8.decode(latin1Bytes(line)),
      importText: lenientUtf8.decode(data),
    };
  }
}

function latin1Bytes(text: string): Uint8Array {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

const STEP_OF = /(?:^|\/)steps\/([^/]+)\//i;
const stepOf = (path: string) => STEP_OF.exec(path)?.[1].toLowerCase() ?? "";

/** The side letter net references use for a components file: the usual layer names first, else the side its path names. */
function componentSideLetter(layer: string, path: string): { letter: string; usual: boolean } | undefined {
  if (layer === "comp_+_top") return { letter: "T", usual: true };
  if (layer === "comp_+_bot") return { letter: "B", usual: true };
  const side = placementFileSide(path);
  return side === undefined ? undefined : { letter: side === "BOTTOM" ? "B" : "T", usual: false };
}

function lookUpLibrary(names: string[]): Promise<PartRecord[]> {
  return names.length === 0 ? Promise.resolve([]) : batchGetParts(names);
}

export async function exportOdbFromArchive(file: ArchiveFile, options: OdbExportOptions = {}): Promise<OdbExportResult> {
  const mode = options.exportMode ?? "full";
  const active = (options.activeRefDes ?? []).map((r) => r.trim().toUpperCase()).filter((r) => r !== "");
  const activeSet = active.length > 0 ? new Set(active) : null;
  const entries = await readArchive(file, { uncompress: (path) => READ_FILES.test(path) });
  const types = readMatrixLayerTypes(entries);
  const thermalLayers = mode === "thermal-layers" ? collectThermalLayerNames(entries, options.stackup, types) : new Set<string>();
  const componentLayers = collectComponentLayerNames(entries, types);

  const paths = entries.map((entry) => filterOdbExportPath(entry.path, mode, thermalLayers, componentLayers));
  const needed = neededSymbolMembers(
    entries.filter((_, k) => paths[k] !== null),
    entries.filter((_, k) => paths[k] === null),
  );
  const kept: ArchiveEntry[] = [];
  entries.forEach((entry, k) => {
    const path = paths[k] ?? (needed.has(entry) ? exportEntryPath(entry.path) : null);
    if (path !== null) kept.push({ ...entry, path });
  });
  const layers = options.stackup?.layers ?? [];
  if (layers.length > 0 && !kept.some((e) => STACKUP_FILE.test(e.path))) {
    const text = `# ${EDITION.productName} stackup export\n${layers.map(stackupLayerLine).join("\n")}\n`;
    // In the job's own misc/, beside its matrix/: a reader opens the job folder, not the archive.
    kept.push({ path: `${odbJobFolder(kept.map((e) => e.path))}misc/stackup`, data: encodeText(text) });
  }

  // Component records live in eda/data for some writers and in the component layers'
  // components files for most layout tools; both are rewritten, each in its own record syntax.
  // Only the board's step holds the board's components: the records of other steps (panels,
  // other boards of the job) are not the project's, and keep their bytes.
  const step = resolveOdbStep(entries.map((e) => e.path), options.step);
  const recordFiles = new Map<ArchiveEntry, RecordText & { syntax: ResistanceSyntax }>();
  for (const entry of kept) {
    if (step !== undefined && !isOdbStep(STEP_OF.exec(entry.path)?.[1] ?? "", step)) continue;
    const syntax = EDA_DATA.test(entry.path) ? EDA_ATTRIBUTES : componentsFileLayer(entry.path, componentLayers) !== undefined ? COMPONENT_PROPERTIES : null;
    if (syntax) recordFiles.set(entry, { ...recordText(entry.data), syntax });
  }
  const names = lookupList([...recordFiles.values()].map((f) => f.importText));
  const index = indexParts(await (options.lookUpParts ?? lookUpLibrary)(names));

  let cmpCount = 0;
  let keptCmpCount = 0;
  let injectedCount = 0;
  const rewritten = new Map<ArchiveEntry, string>();
  // Per step, the side letter's renumbering and whether it came from a usual layer name.
  const renumberings = new Map<string, Map<string, { renumber: (number | undefined)[]; usual: boolean }>>();
  for (const [entry, records] of recordFiles) {
    const rewrite = rewriteEdaData(records.text, activeSet, index, records.syntax, records.importLine);
    cmpCount += rewrite.cmpCount;
    keptCmpCount += rewrite.keptCmpCount;
    injectedCount += rewrite.injectedCount;
    rewritten.set(entry, rewrite.text);
    const layer = componentsFileLayer(entry.path, componentLayers);
    const side = layer !== undefined ? componentSideLetter(layer, entry.path) : undefined;
    if (side === undefined) continue;
    const step = renumberings.get(stepOf(entry.path)) ?? new Map();
    renumberings.set(stepOf(entry.path), step);
    if (side.usual || !step.has(side.letter)) step.set(side.letter, { renumber: renumberingOf(rewrite.keptRecords), usual: side.usual });
  }
  // Net references follow the renumbered components: eda/data first, whose subnets the
  // components files' toeprints then name by their new numbers.
  const subnetsByStep = new Map<string, SubnetRenumbering>();
  for (const [entry, text] of rewritten) {
    if (!EDA_DATA.test(entry.path)) continue;
    const sides = new Map([...(renumberings.get(stepOf(entry.path)) ?? [])].map(([letter, r]) => [letter, r.renumber]));
    const nets = renumberNetReferences(text, sides);
    rewritten.set(entry, nets.text);
    subnetsByStep.set(stepOf(entry.path), nets.subnets);
  }
  const written = kept.map((entry) => {
    const records = recordFiles.get(entry);
    if (records === undefined) return entry;
    let text = rewritten.get(entry)!;
    const subnets = subnetsByStep.get(stepOf(entry.path));
    if (subnets !== undefined && componentsFileLayer(entry.path, componentLayers) !== undefined) text = renumberToeprintSubnets(text, subnets);
    // Names were compared as read; what is written holds no control byte that would end or
    // break a record for the next reader.
    return { ...entry, data: records.encode(singleLineRecordsText(text, records.bytes)) };
  });

  const bytes = await writeArchive(written, file.name);
  const zip = /\.zip$/i.test(file.name);
  return {
    blob: bytesBlob(bytes, zip ? "application/zip" : "application/gzip"),
    filename: odbExportFileName(file.name),
    injectedCount,
    cmpCount,
    keptCmpCount,
  };
}
