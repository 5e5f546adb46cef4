// The layer material map: per stack-up layer a PNG raster of where the layer holds material
// over the board, plus two CSV tables, in one zip named after the board.
import { encodeText, type ArchiveEntry, type ArchiveFile } from "@/import/archive";
import { writeArchive } from "@/import/archive/write";
import type { PcbProject } from "@/project/types";
import { defaultLayerMaterial } from "@/project/stackup";

import { bytesBlob, type ExportFileResult } from "../exportFile";
import { safeNamePart, stripLastExtension } from "../fileNames";
import { formulaSafeText } from "../safeText";
import { countSet, createCoverageRaster, fineRasterFor, type CoverageRaster } from "./coverageRaster";
import { isPastBudget, LAYER_SCRATCH_CELL_BUDGET, LAYER_SHAPE_BUDGET, layerJobSet, type BoardCells, type LayerOutcome, type RasterFrame } from "./layerMeasure";
import { measureLayers, type LayerWorkerFactory } from "./layerPool";
import { OdbSourceMissingError, resolveOdbArchiveForExport } from "./odbArchive";
import { readOdbLayerSet } from "./odbFeatures";
import { PixelTable } from "./pixelTable";
import { encodeRgbaPng } from "./png";
import { approximateLayerMask, boardShapes, findLayerFeatures, layerMapBoardPolygon, layerMapGrid, polygonExtent, undrawableBoardReason, type MapGrid } from "./raster";

export interface LayerMapLayer {
  name: string;
  side: string;
  type: string;
  material: string;
  order: number;
}

const DEFAULT_LAYERS: readonly LayerMapLayer[] = [
  { name: "TOP", side: "TOP", type: "signal", material: "copper", order: 0 },
  { name: "INNER1", side: "INNER", type: "dielectric", material: "FR-4", order: 1 },
  { name: "BOTTOM", side: "BOTTOM", type: "signal", material: "copper", order: 2 },
];

export function layerMapLayers(project: PcbProject): LayerMapLayer[] {
  const layers = project.board.stackup?.layers ?? [];
  if (layers.length === 0) return DEFAULT_LAYERS.map((l) => ({ ...l }));
  return layers.map((layer, i) => ({
    name: layer.name || `L${i + 1}`,
    side: layer.side || "UNKNOWN",
    type: layer.type || "other",
    // As the stack-up editor shows it: a layer without its own material has its kind's.
    material: layer.material?.trim() || defaultLayerMaterial(layer.type),
    order: typeof layer.order === "number" && Number.isFinite(layer.order) ? layer.order : i,
  }));
}

/** Red, green and blue of a layer's colour, by its material and type. */
export function layerMapColor(type: string, material: string): [number, number, number] {
  const t = type.toLowerCase();
  const m = material.toLowerCase();
  let hex = "8ba2b5";
  if (m.includes("copper") || /signal|plane|power|ground/.test(t)) hex = "d38b2f";
  else if (/dielectric|core|prepreg/.test(t)) hex = "d9d1c4";
  else if (/mask|solder/.test(t)) hex = "5d6877";
  else if (t.includes("silk")) hex = "c9b79a";
  return [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16)) as [number, number, number];
}

/** Three decimals without trailing zeros (12.500 is 12.5, 12.000 is 12). */
export function formatMapNumber(value: number): string {
  const text = value.toFixed(3).replace(/\.?0+$/, "");
  return text === "-0" ? "0" : text;
}

/** A CSV text field: never read as a formula, quoted when it holds a separator, a quote or a line break. */
function csvCell(text: string): string {
  const safe = formulaSafeText(text);
  return /[",\r\n]/.test(safe) ? `"${safe.replace(/"/g, '""')}"` : safe;
}

const imageNamePart = (name: string) => safeNamePart(name.toLowerCase().replace(/\s+/g, "_"));

export function layerImageEntryName(name: string): string {
  return `${imageNamePart(name)}_layer.png`;
}

/**
 * The image entry of each layer, in order, each a name of its own: a name met again (Bottom
 * after BOTTOM) takes "_2", "_3" before "_layer.png", skipping any name another layer has.
 */
export function layerImageEntryNames(names: readonly string[]): string[] {
  const parts = names.map(imageNamePart);
  const own = new Set(parts);
  const used = new Set<string>();
  return parts.map((part) => {
    let name = part;
    for (let k = 2; used.has(name); k++) {
      name = `${part}_${k}`;
      if (own.has(name)) name = part;
    }
    used.add(name);
    return `${name}_layer.png`;
  });
}

/** A layer the map could not measure, and why. */
export interface ApproximatedLayer {
  name: string;
  reason: string;
}

export const APPROXIMATION_REASONS = {
  dielectric: "a dielectric covers the whole board",
  noArchive: "the board has no ODB++ archive",
  archiveMissing: "the board's ODB++ archive is not found",
  noFeatures: "the ODB++ archive draws nothing on it",
  pastBudget: `its features draw more than ${LAYER_SHAPE_BUDGET.toLocaleString("en-US")} shapes (symbols placed within symbols multiply), more than the map draws for one layer`,
  pastCellBudget: `its symbols that erase, placed within symbols, would lay out more than ${LAYER_SCRATCH_CELL_BUDGET.toLocaleString("en-US")} cells, more than the map draws for one layer`,
} as const;

export interface LayerMapExportResult extends ExportFileResult {
  /** The layers whose map is the approximation, in stack-up order. */
  approximatedLayers: ApproximatedLayer[];
  /** Lines for the log: records that were not drawn, by layer. */
  notes: string[];
}

/** A point of the export's timeline, for the benchmarks' run logs. */
function mark(name: string): void {
  if (typeof performance !== "undefined" && typeof performance.mark === "function") performance.mark(`layer-map:${name}`);
}

const isDielectric = (type: string) => /dielectric|core|prepreg/i.test(type);

/** A frame's cells' coordinates as the pixel table writes them, one text per column or row. */
function centreTexts(count: number, min: number, span: number): string[] {
  return Array.from({ length: count }, (_, i) => formatMapNumber(min + ((i + 0.5) / count) * span));
}

function imageOf(layer: LayerMapLayer, grid: MapGrid, mask: Uint8Array): Uint8Array {
  const [red, green, blue] = layerMapColor(layer.type, layer.material);
  const rgba = new Uint8Array(mask.length * 4);
  for (let i = 0; i < mask.length; i++) {
    if (mask[i]) rgba.set([red, green, blue, 255], i * 4);
    else rgba.set([255, 255, 255, 0], i * 4);
  }
  return encodeRgbaPng(grid.columns, grid.rows, rgba);
}

export interface MaterialMapArgs {
  project: PcbProject;
  sourceFileName?: string | null;
  odbFile?: ArchiveFile | null;
  /** Told when the project names an archive that is gone: the map then uses the approximation. */
  onArchiveMissing?: (message: string) => void;
  /** Starts a worker that measures layers; the page's bundled one by default, none gives this thread. */
  createLayerWorker?: LayerWorkerFactory;
}

export async function exportMaterialMapFromCanonicalProject(args: MaterialMapArgs): Promise<LayerMapExportResult> {
  const { project } = args;
  const base = safeNamePart(stripLastExtension(args.sourceFileName || project.metadata.sourceFileName || "project")) || "project";
  const extent = polygonExtent(layerMapBoardPolygon(project.board));
  const grid = layerMapGrid(extent);
  const undrawable = undrawableBoardReason(grid);
  if (undrawable) throw new Error(undrawable);
  const coarse = createCoverageRaster(extent.minX, extent.minY, grid.columns, grid.rows, grid.spanX / grid.columns, grid.spanY / grid.rows);
  const fine = fineRasterFor(extent.minX, extent.minY, extent.maxX, extent.maxY);
  // Chords of curves stray less than a quarter of a fine cell.
  const tolerance = Math.min(fine.cellX, fine.cellY) / 4;
  const { outline, holes } = boardShapes(project.board);
  for (const r of [coarse, fine]) {
    outline.draw(r, 1, 0, 0);
    for (const hole of holes) hole.draw(r, 0, 0, 0);
  }
  const board: BoardCells = { coarse: coarse.cells.slice(), fine: fine.cells.slice(), fineCount: countSet(fine.cells) };
  const boardCoarseCount = countSet(board.coarse);
  const layers = layerMapLayers(project);

  let archive: ArchiveFile | null = null;
  let missing = false;
  try {
    archive = await resolveOdbArchiveForExport(project, args.odbFile);
  } catch (e) {
    if (!(e instanceof OdbSourceMissingError)) throw e;
    missing = true;
    args.onArchiveMissing?.(e.message);
  }
  // The step and unit the import read the board with, so the map draws the layers the board has.
  const set = archive ? await readOdbLayerSet(archive, { step: project.metadata.odbStep, unit: project.metadata.units }) : undefined;
  mark("archive-read");

  // The copper layers are measured side by side; each is taken in stack-up order as it ends.
  const frame = ({ cells: _cells, ...rest }: CoverageRaster): RasterFrame => rest;
  const layerNames = set ? new Map([...set.layers.keys()].map((k) => [k, k])) : undefined;
  const archiveLayers = layers.map((layer) => (set && !isDielectric(layer.type) ? findLayerFeatures(layer.name, layerNames) : undefined));
  const jobAt = new Map<number, number>();
  const jobs = archiveLayers.flatMap((archiveLayer, i) => {
    if (!set || archiveLayer === undefined) return [];
    jobAt.set(i, jobAt.size);
    return [{ set: layerJobSet(set, archiveLayer), layer: archiveLayer, coarse: frame(coarse), fine: frame(fine), board, tolerance }];
  });
  const measures = measureLayers(jobs, args.createLayerWorker);
  // A layer that fails fails the export where it is taken; the ones after it are not waited for.
  for (const m of measures) m.catch(() => undefined);

  const entries: ArchiveEntry[] = [];
  const table = ["layer,x_min,x_max,y_min,y_max,material,type,side,coverage_ratio,source"];
  const bounds = [extent.minX, extent.maxX, extent.minY, extent.maxY].map(formatMapNumber).join(",");
  const pixels = new PixelTable(centreTexts(grid.columns, grid.extent.minX, grid.spanX), centreTexts(grid.rows, grid.extent.minY, grid.spanY));
  const approximatedLayers: ApproximatedLayer[] = [];
  const notes: string[] = [];
  let first: Uint8Array | undefined;
  const imageNames = layerImageEntryNames(layers.map((l) => l.name));
  for (const [index, layer] of layers.entries()) {
    let measured: { mask: Uint8Array; ratio: number } | null = null;
    if (isDielectric(layer.type)) {
      measured = { mask: board.coarse.slice(), ratio: board.fineCount > 0 ? 1 : 0 };
      approximatedLayers.push({ name: layer.name, reason: APPROXIMATION_REASONS.dielectric });
    } else {
      const at = jobAt.get(index);
      const drawn: LayerOutcome = at !== undefined ? await measures[at] : null;
      if (at !== undefined) mark(`measured-${layer.name}`);
      if (isPastBudget(drawn)) {
        approximatedLayers.push({ name: layer.name, reason: drawn.pastBudget === "shapes" ? APPROXIMATION_REASONS.pastBudget : APPROXIMATION_REASONS.pastCellBudget });
      } else if (drawn) {
        measured = drawn;
        if (drawn.skipped > 0) notes.push(`${drawn.skipped.toLocaleString("en-US")} record(s) of layer ${layer.name} were not drawn (text, barcodes, symbols the job does not define, or numbers that do not read).`);
      } else {
        approximatedLayers.push({ name: layer.name, reason: set ? APPROXIMATION_REASONS.noFeatures : missing ? APPROXIMATION_REASONS.archiveMissing : APPROXIMATION_REASONS.noArchive });
      }
    }
    const usedRealGeometry = measured !== null && !isDielectric(layer.type);
    if (!measured) {
      const mask = approximateLayerMask(layer, grid, board.coarse);
      measured = { mask, ratio: boardCoarseCount > 0 ? countSet(mask) / boardCoarseCount : 0 };
    }
    const png = imageOf(layer, grid, measured.mask);
    first ??= png;
    const name = csvCell(layer.name);
    table.push(
      [name, bounds, csvCell(layer.material), csvCell(layer.type), csvCell(layer.side), measured.ratio.toFixed(4), usedRealGeometry ? "odb_geometry" : "board_approximation"].join(","),
    );
    pixels.addLayer(name, measured.mask);
    entries.push({ path: imageNames[index], data: png });
  }
  entries.push({ path: "layer_map.csv", data: encodeText(table.join("\n")) }, { path: "layer_map_pixels.csv", data: pixels.bytes() });
  // The first layer's image also stands as "top_layer.png", unless a layer's own image has that name.
  if (!imageNames.includes("top_layer.png")) entries.push({ path: "top_layer.png", data: first! });

  mark("tables-written");
  const bytes = await writeArchive(entries, ".zip");
  mark("zip-written");
  return { blob: bytesBlob(bytes, "application/zip"), filename: `${base}_layer_map.zip`, approximatedLayers, notes };
}

/** The notice text naming the approximated layers, grouped by reason; empty when there are none. */
export function approximationNotice(layers: readonly ApproximatedLayer[]): string {
  const byReason = new Map<string, string[]>();
  for (const l of layers) byReason.set(l.reason, [...(byReason.get(l.reason) ?? []), l.name]);
  return [...byReason].map(([reason, names]) => `${names.join(", ")} (${reason})`).join("; ");
}
