// The layer material map: per stack-up layer a PNG raster of where the layer holds material
// over the board, plus two CSV tables, in one zip named after the board.
import { encodeText, type ArchiveEntry, type ArchiveFile } from "@/import/archive";
import { writeArchive } from "@/import/archive/write";
import type { PcbProject } from "@/project/types";
import { defaultLayerMaterial } from "@/workspace/stackup";

import { bytesBlob, type ExportFileResult } from "../exportFile";
import { safeNamePart, stripLastExtension } from "../fileNames";
import { OdbSourceMissingError, resolveOdbArchiveForExport } from "./odbArchive";
import { readOdbLayerFeatures, type ContourReader } from "./odbFeatures";
import { encodeRgbaPng } from "./png";
import {
  boardHoles,
  boardMask,
  cellCenter,
  layerMapBoardPolygon,
  layerMapGrid,
  polygonExtent,
  rasterizeLayer,
  type MapGrid,
  type OdbLayerFeatures,
} from "./raster";
import { readSurfaceContours } from "./contours";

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

/** A CSV field, quoted when it holds a separator, a quote or a line break. */
function csvCell(text: string): string {
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

export function layerImageEntryName(name: string): string {
  return `${safeNamePart(name.toLowerCase().replace(/\s+/g, "_"))}_layer.png`;
}

interface RenderedLayer {
  layer: LayerMapLayer;
  png: Uint8Array;
  mask: Uint8Array;
  ratio: number;
  usedRealGeometry: boolean;
}

function renderLayerImage(
  layer: LayerMapLayer,
  grid: MapGrid,
  board: Uint8Array,
  features: ReadonlyMap<string, OdbLayerFeatures> | undefined,
): RenderedLayer {
  const { mask, usedRealGeometry } = rasterizeLayer(layer, grid, board, features);
  const [red, green, blue] = layerMapColor(layer.type, layer.material);
  const rgba = new Uint8Array(mask.length * 4);
  let coverage = 0;
  for (let i = 0; i < mask.length; i++) {
    if (mask[i]) {
      rgba.set([red, green, blue, 255], i * 4);
      coverage++;
    } else {
      rgba.set([255, 255, 255, 0], i * 4);
    }
  }
  return { layer, png: encodeRgbaPng(grid.columns, grid.rows, rgba), mask, ratio: coverage / mask.length, usedRealGeometry };
}

export interface MaterialMapArgs {
  project: PcbProject;
  sourceFileName?: string | null;
  odbFile?: ArchiveFile | null;
  /** Surface contours of a features text; the shared outline reader by default. */
  readContours?: ContourReader;
  /** Told when the project names an archive that is gone: the map then uses the approximation. */
  onArchiveMissing?: (message: string) => void;
}

export async function exportMaterialMapFromCanonicalProject(args: MaterialMapArgs): Promise<ExportFileResult> {
  const { project } = args;
  const base = safeNamePart(stripLastExtension(args.sourceFileName || project.metadata.sourceFileName || "project")) || "project";
  const board = layerMapBoardPolygon(project.board);
  const extent = polygonExtent(board);
  const grid = layerMapGrid(extent);
  const onBoard = boardMask(grid, board, boardHoles(project.board));
  const layers = layerMapLayers(project);

  let archive: ArchiveFile | null = null;
  try {
    archive = await resolveOdbArchiveForExport(project, args.odbFile);
  } catch (e) {
    if (!(e instanceof OdbSourceMissingError)) throw e;
    args.onArchiveMissing?.(e.message);
  }
  const features = archive ? await readOdbLayerFeatures(archive, args.readContours ?? readSurfaceContours) : undefined;

  const entries: ArchiveEntry[] = [];
  const table = ["layer,x_min,x_max,y_min,y_max,material,type,side,coverage_ratio,source"];
  const pixels = ["layer,x_index,y_index,x_mm,y_mm,value"];
  const bounds = [extent.minX, extent.maxX, extent.minY, extent.maxY].map(formatMapNumber).join(",");
  let first: Uint8Array | undefined;
  for (const layer of layers) {
    const rendered = renderLayerImage(layer, grid, onBoard, features);
    first ??= rendered.png;
    const name = csvCell(layer.name);
    table.push(
      [name, bounds, csvCell(layer.material), csvCell(layer.type), csvCell(layer.side), rendered.ratio.toFixed(4), rendered.usedRealGeometry ? "odb_geometry" : "board_approximation"].join(","),
    );
    for (let r = 0; r < grid.rows; r++) {
      for (let c = 0; c < grid.columns; c++) {
        if (!rendered.mask[r * grid.columns + c]) continue;
        const { x, y } = cellCenter(grid, r, c);
        pixels.push(`${name},${c},${r},${formatMapNumber(x)},${formatMapNumber(y)},1`);
      }
    }
    entries.push({ path: layerImageEntryName(layer.name), data: rendered.png });
  }
  entries.push({ path: "layer_map.csv", data: encodeText(table.join("\n")) }, { path: "layer_map_pixels.csv", data: encodeText(pixels.join("\n")) });
  // The first layer's image also stands as "top_layer.png"; an entry of that name takes its content.
  const top = entries.findIndex((e) => e.path === "top_layer.png");
  if (top < 0) entries.push({ path: "top_layer.png", data: first! });
  else if (top > 0) entries[top] = { path: "top_layer.png", data: first! };

  const bytes = await writeArchive(entries, ".zip");
  return { blob: bytesBlob(bytes, "application/zip"), filename: `${base}_layer_map.zip` };
}
