// The ODB++ archive re-packed for a CFD tool's EDA bridge: only what a thermal model needs, a
// stack-up file when the job has none, and the library's thermal resistances on every kept
// component record.
import { encodeText, entryText, readArchive, writeArchive, type ArchiveEntry, type ArchiveFile } from "@/import/archive";
import { batchGetParts } from "@/library/native";
import type { PartRecord } from "@/library/records";
import { EDITION } from "@/shell/edition";
import type { Stackup, StackupLayer } from "@/workspace/stackup";

import { bytesBlob } from "../exportFile";
import { indexParts, lookupList, odbNumberText, rewriteEdaData } from "./cmpRecords";
import { collectThermalLayerNames, filterOdbExportPath, type OdbExportMode } from "./thermalLayers";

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

function lookUpLibrary(names: string[]): Promise<PartRecord[]> {
  return names.length === 0 ? Promise.resolve([]) : batchGetParts(names);
}

export async function exportOdbFromArchive(file: ArchiveFile, options: OdbExportOptions = {}): Promise<OdbExportResult> {
  const mode = options.exportMode ?? "full";
  const active = (options.activeRefDes ?? []).map((r) => r.trim().toUpperCase()).filter((r) => r !== "");
  const activeSet = active.length > 0 ? new Set(active) : null;
  const entries = await readArchive(file);
  const thermalLayers = mode === "thermal-layers" ? collectThermalLayerNames(entries, options.stackup) : new Set<string>();

  const kept: ArchiveEntry[] = [];
  for (const entry of entries) {
    const path = filterOdbExportPath(entry.path, mode, thermalLayers);
    if (path !== null) kept.push({ ...entry, path });
  }
  const layers = options.stackup?.layers ?? [];
  if (layers.length > 0 && !kept.some((e) => STACKUP_FILE.test(e.path))) {
    const text = `# ${EDITION.productName} stackup export\n${layers.map(stackupLayerLine).join("\n")}\n`;
    kept.push({ path: "misc/stackup", data: encodeText(text) });
  }

  const edaTexts = new Map<ArchiveEntry, string>();
  for (const entry of kept) if (EDA_DATA.test(entry.path)) edaTexts.set(entry, entryText(entry));
  const index = indexParts(await (options.lookUpParts ?? lookUpLibrary)(lookupList([...edaTexts.values()])));

  let cmpCount = 0;
  let keptCmpCount = 0;
  let injectedCount = 0;
  const written = kept.map((entry) => {
    const text = edaTexts.get(entry);
    if (text === undefined) return entry;
    const rewrite = rewriteEdaData(text, activeSet, index);
    cmpCount += rewrite.cmpCount;
    keptCmpCount += rewrite.keptCmpCount;
    injectedCount += rewrite.injectedCount;
    return { ...entry, data: encodeText(rewrite.text) };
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
