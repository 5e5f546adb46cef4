// The ODB++ archive re-packed for a CFD tool's EDA bridge: only what a thermal model needs, a
// stack-up file when the job has none, and the library's thermal resistances on every kept
// component record.
import { encodeText, readArchive, writeArchive, type ArchiveEntry, type ArchiveFile } from "@/import/archive";
import { decodeLatin1 } from "@/import/archive/text";
import { batchGetParts } from "@/library/native";
import type { PartRecord } from "@/library/records";
import { EDITION } from "@/shell/edition";
import type { Stackup, StackupLayer } from "@/workspace/stackup";

import { bytesBlob } from "../exportFile";
import { COMPONENT_PROPERTIES, EDA_ATTRIBUTES, indexParts, lookupList, odbNumberText, rewriteEdaData, type ResistanceSyntax } from "./cmpRecords";
import {
  collectComponentLayerNames,
  collectThermalLayerNames,
  componentsFileLayer,
  filterOdbExportPath,
  readMatrixLayerTypes,
  type OdbExportMode,
} from "./thermalLayers";

export interface OdbExportOptions {
  exportMode?: OdbExportMode;
  activeRefDes?: readonly string[];
  stackup?: Stackup | null;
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
  const fields = [layer.name];
  const thickness = layer.thickness ?? layer.dielectricThickness;
  if (thickness !== undefined) fields.push(`thickness=${odbNumberText(thickness)}`);
  if (layer.copperThickness !== undefined) fields.push(`copper=${odbNumberText(layer.copperThickness)}`);
  if (layer.material) fields.push(`material=${layer.material}`);
  if (layer.er !== undefined) fields.push(`er=${odbNumberText(layer.er)}`);
  if (layer.lossTangent !== undefined) fields.push(`loss_tangent=${odbNumberText(layer.lossTangent)}`);
  return fields.join(" ");
}

export function odbExportFileName(sourceName: string): string {
  const ending = ARCHIVE_ENDING.exec(sourceName)?.[1].toLowerCase();
  const base = sourceName.replace(ARCHIVE_ENDING, "");
  return `${base}_floefd_odbpp${ending === "zip" ? ".zip" : ending === "tar.gz" ? ".tar.gz" : ".tgz"}`;
}

const strictUtf8 = new TextDecoder("utf-8", { fatal: true });

interface RecordText {
  text: string;
  encode: (text: string) => Uint8Array;
}

// Layout tools write property values in their own code page (a Latin-1 degree sign, say):
// such a text is read and written back byte for byte, so a rewrite changes only the lines it
// touches.
function recordText(data: Uint8Array): RecordText {
  try {
    return { text: strictUtf8.decode(data), encode: encodeText };
  } catch {
    return { text: decodeLatin1(data), encode: latin1Bytes };
  }
}

function latin1Bytes(text: string): Uint8Array {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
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

  const kept: ArchiveEntry[] = [];
  for (const entry of entries) {
    const path = filterOdbExportPath(entry.path, mode, thermalLayers, componentLayers);
    if (path !== null) kept.push({ ...entry, path });
  }
  const layers = options.stackup?.layers ?? [];
  if (layers.length > 0 && !kept.some((e) => STACKUP_FILE.test(e.path))) {
    const text = `# ${EDITION.productName} stackup export\n${layers.map(stackupLayerLine).join("\n")}\n`;
    kept.push({ path: "misc/stackup", data: encodeText(text) });
  }

  // Component records live in eda/data for some writers and in the component layers'
  // components files for most layout tools; both are rewritten, each in its own record syntax.
  const recordFiles = new Map<ArchiveEntry, RecordText & { syntax: ResistanceSyntax }>();
  for (const entry of kept) {
    const syntax = EDA_DATA.test(entry.path) ? EDA_ATTRIBUTES : componentsFileLayer(entry.path, componentLayers) !== undefined ? COMPONENT_PROPERTIES : null;
    if (syntax) recordFiles.set(entry, { ...recordText(entry.data), syntax });
  }
  const names = lookupList([...recordFiles.values()].map((f) => f.text));
  const index = indexParts(await (options.lookUpParts ?? lookUpLibrary)(names));

  let cmpCount = 0;
  let keptCmpCount = 0;
  let injectedCount = 0;
  const written = kept.map((entry) => {
    const records = recordFiles.get(entry);
    if (records === undefined) return entry;
    const rewrite = rewriteEdaData(records.text, activeSet, index, records.syntax);
    cmpCount += rewrite.cmpCount;
    keptCmpCount += rewrite.keptCmpCount;
    injectedCount += rewrite.injectedCount;
    return { ...entry, data: records.encode(rewrite.text) };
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
