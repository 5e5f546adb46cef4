// The layer material map: per stack-up layer a PNG raster of where the layer holds material
// over the board, plus two CSV tables, in one zip named after the board.
import { encodeText, type ArchiveEntry, type ArchiveFile } from "@/import/archive";
import { writeArchive } from "@/import/archive/write";
import type { PcbProject } from "@/project/types";
import { defaultLayerMaterial } from "@/project/stackup";

import { bytesBlob, type ExportFileResult } from "../exportFile";
import { safeNamePart, stripLastExtension } from "../fileNames";
import { formulaSafeText } from "../safeText";
import { countBoth, countSet, createCoverageRaster, fineRasterFor, type CoverageRaster } from "./coverageRaster";
import { OdbSourceMissingError, resolveOdbArchiveForExport } from "./odbArchive";
import { drillFeaturesFor, readLayerFeatures, readOdbLayerSet, type DrawnFeature, type OdbLayerSet } from "./odbFeatures";
import { encodeRgbaPng } from "./png";
import { approximateLayerMask, boardShapes, cellCenter, findLayerFeatures, layerMapBoardPolygon, layerMapGrid, polygonExtent, type MapGrid } from "./raster";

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

export function layerImageEntryName(name: string): string {
  return `${safeNamePart(name.toLowerCase().replace(/\s+/g, "_"))}_layer.png`;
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
} as const;

export interface LayerMapExportResult extends ExportFileResult {
  /** The layers whose map is the approximation, in stack-up order. */
  approximatedLayers: ApproximatedLayer[];
  /** Lines for the log: records that were not drawn, by layer. */
  notes: string[];
}

const isDielectric = (type: string) => /dielectric|core|prepreg/i.test(type);

/** The cells of both rasters for the board, and the count of fine ones. */
interface BoardCells {
  coarse: Uint8Array;
  fine: Uint8Array;
  fineCount: number;
}

function drawAll(features: readonly DrawnFeature[], rasters: readonly CoverageRaster[], value: number): void {
  for (const f of features) for (const r of rasters) f.shape.draw(r, value, f.x, f.y);
}

function invert(cells: Uint8Array): void {
  const words = cells.byteOffset % 4 === 0 ? cells.length >> 2 : 0;
  const w = new Uint32Array(cells.buffer, cells.byteOffset, words);
  for (let i = 0; i < words; i++) w[i] ^= 0x01010101;
  for (let i = words * 4; i < cells.length; i++) cells[i] ^= 1;
}

/**
 * A layer drawn from its features: in file order, complemented for a negative layer, with the
 * drilled holes that cross it removed; the image cells and the material area over the board's.
 */
function measureLayer(set: OdbLayerSet, archiveLayer: string, coarse: CoverageRaster, fine: CoverageRaster, board: BoardCells, tolerance: number) {
  coarse.cells.fill(0);
  fine.cells.fill(0);
  const read = readLayerFeatures(set, archiveLayer, tolerance, (shape, erase, x, y) => {
    shape.draw(fine, erase ? 0 : 1, x, y);
    shape.draw(coarse, erase ? 0 : 1, x, y);
  });
  if (read.drawn === 0 && !read.negative) return null;
  if (read.negative) {
    invert(coarse.cells);
    invert(fine.cells);
  }
  drawAll(drillFeaturesFor(set, archiveLayer, tolerance), [coarse, fine], 0);
  const mask = coarse.cells.slice();
  for (let i = 0; i < mask.length; i++) mask[i] &= board.coarse[i];
  const ratio = board.fineCount > 0 ? countBoth(fine.cells, board.fine) / board.fineCount : 0;
  return { mask, ratio, skipped: read.skipped };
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
}

export async function exportMaterialMapFromCanonicalProject(args: MaterialMapArgs): Promise<LayerMapExportResult> {
  const { project } = args;
  const base = safeNamePart(stripLastExtension(args.sourceFileName || project.metadata.sourceFileName || "project")) || "project";
  const extent = polygonExtent(layerMapBoardPolygon(project.board));
  const grid = layerMapGrid(extent);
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
  const set = archive ? await readOdbLayerSet(archive) : undefined;

  const entries: ArchiveEntry[] = [];
  const table = ["layer,x_min,x_max,y_min,y_max,material,type,side,coverage_ratio,source"];
  const pixels = ["layer,x_index,y_index,x_mm,y_mm,value"];
  const bounds = [extent.minX, extent.maxX, extent.minY, extent.maxY].map(formatMapNumber).join(",");
  const approximatedLayers: ApproximatedLayer[] = [];
  const notes: string[] = [];
  let first: Uint8Array | undefined;
  for (const layer of layers) {
    let measured: { mask: Uint8Array; ratio: number } | null = null;
    if (isDielectric(layer.type)) {
      measured = { mask: board.coarse.slice(), ratio: board.fineCount > 0 ? 1 : 0 };
      approximatedLayers.push({ name: layer.name, reason: APPROXIMATION_REASONS.dielectric });
    } else {
      const archiveLayer = set ? findLayerFeatures(layer.name, new Map([...set.layers.keys()].map((k) => [k, k]))) : undefined;
      const drawn = set && archiveLayer !== undefined ? measureLayer(set, archiveLayer, coarse, fine, board, tolerance) : null;
      if (drawn) {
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
    for (let r = 0; r < grid.rows; r++) {
      for (let c = 0; c < grid.columns; c++) {
        if (!measured.mask[r * grid.columns + c]) continue;
        const { x, y } = cellCenter(grid, r, c);
        pixels.push(`${name},${c},${r},${formatMapNumber(x)},${formatMapNumber(y)},1`);
      }
    }
    entries.push({ path: layerImageEntryName(layer.name), data: png });
  }
  entries.push({ path: "layer_map.csv", data: encodeText(table.join("\n")) }, { path: "layer_map_pixels.csv", data: encodeText(pixels.join("\n")) });
  // The first layer's image also stands as "top_layer.png"; an entry of that name takes its content.
  const top = entries.findIndex((e) => e.path === "top_layer.png");
  if (top < 0) entries.push({ path: "top_layer.png", data: first! });
  else if (top > 0) entries[top] = { path: "top_layer.png", data: first! };

  const bytes = await writeArchive(entries, ".zip");
  return { blob: bytesBlob(bytes, "application/zip"), filename: `${base}_layer_map.zip`, approximatedLayers, notes };
}

/** The notice text naming the approximated layers, grouped by reason; empty when there are none. */
export function approximationNotice(layers: readonly ApproximatedLayer[]): string {
  const byReason = new Map<string, string[]>();
  for (const l of layers) byReason.set(l.reason, [...(byReason.get(l.reason) ?? []), l.name]);
  return [...byReason].map(([reason, names]) => `${names.join(", ")} (${reason})`).join("; ");
}
