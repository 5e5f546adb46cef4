// The three ECXML documents: the whole board with its components, thermal via blocks through
// the board under each footprint, and thermal interface pads on each component's outer face.
import type { PcbProject } from "@/project/types";
import { componentHeightMm, isTopBoardSide, resolveComponent3dPlacement } from "@/project/placement";
import { EDITION } from "@/shell/edition";

import type { ExportFileResult } from "../exportFile";
import { sanitizeIdfName, stripLastExtension } from "../fileNames";
import { boardOutlineExtent } from "@/project/outlineExtent";
import {
  collectActiveComponents,
  filterComponentsBySide,
  footprintBoundsFromGeometry,
  resolveFootprintBounds,
  type ExportSideFilter,
  type FootprintBounds,
} from "./components";
import { escapeXml, formatEcxmlLength, formatEcxmlNumber, indent } from "./format";
import {
  assemblyXmlLines,
  ecxmlBlob,
  ecxmlSideSuffix,
  materialElementLines,
  materialXmlLines,
  modelDocument,
  solid3dBlock,
  XML_DECLARATION,
  type EcxmlMaterial,
} from "./xml";
import { isFiniteNumber, isPositiveNumber } from "@/project/numbers";
import { partsWithThermalFlag, thermalFlagComponents } from "./thermalSelection";
import { instancePowerW } from "@/project/power";

export type EcxmlAnchorMode = "lower-left" | "center";

export const CLEANED_ECXML_FAILURE = "Unable to generate cleaned ECXML from current project data.";
export const THERMAL_VIA_ECXML_FAILURE = "Unable to generate ECXML from current project data.";
export const THERMAL_PAD_ECXML_FAILURE = "Unable to generate thermal pad ECXML from current project data.";

const ZERO = "0.000000000000";

function ecxmlBaseName(sourceFileName: string | null | undefined): string {
  return sourceFileName == null ? "project" : stripLastExtension(sourceFileName);
}

function lowerLeft(b: FootprintBounds): [string, string] {
  return [formatEcxmlLength(b.centerX - b.width / 2), formatEcxmlLength(b.centerY - b.height / 2)];
}

const PCB_DEFAULT = materialElementLines({
  name: "PCB_Default",
  density: "1850.00000000",
  specificHeat: "900.00000000",
  emissivity: "0.90000000",
  conductivity: { orthotropic: ["0.80000000", "0.80000000", "0.30000000"] },
});

const COMPONENT_DEFAULT = materialElementLines({
  name: "Component_Default",
  density: "2330.00000000",
  specificHeat: "700.00000000",
  emissivity: "0.80000000",
  conductivity: { isotropic: "6.00000000" },
});

export interface CleanedEcxmlArgs {
  project: PcbProject;
  sourceFileName?: string | null;
  thicknessOverrideMm?: number;
}

/** The board as one printed-circuit-board block and one block per active component. */
export function exportCleanedEcxmlFromCanonicalProject({ project, sourceFileName, thicknessOverrideMm }: CleanedEcxmlArgs): ExportFileResult {
  const components = collectActiveComponents(project);
  const sourceFormat = project.metadata?.sourceFormat;
  const thickness = isFiniteNumber(thicknessOverrideMm) ? thicknessOverrideMm : project.board.thicknessMm;
  const extent = boardOutlineExtent(project.board.outlineLoops ?? []);
  if (!isPositiveNumber(thickness) || extent === undefined) throw new Error(CLEANED_ECXML_FAILURE);

  const blocks: string[] = [];
  for (const { instance, part } of components) {
    const bounds = resolveFootprintBounds(instance, part, sourceFormat);
    if (bounds === undefined) continue;
    const placement = resolveComponent3dPlacement(instance.side, componentHeightMm(instance, part), thickness);
    const power = Math.max(0, instancePowerW(instance, part) ?? 0);
    blocks.push(
      solid3dBlock({
        name: escapeXml(instance.refDes),
        location: [...lowerLeft(bounds), formatEcxmlLength(placement.minZMm)],
        size: [formatEcxmlLength(bounds.width), formatEcxmlLength(bounds.height), formatEcxmlLength(placement.heightMm)],
        material: "Component_Default",
        power: formatEcxmlNumber(power),
      }),
    );
  }

  const text = [
    XML_DECLARATION,
    "<neutralXML>",
    "",
    indent(2, `<name>${EDITION.productName} Cleaned PCB Model</name>`),
    indent(2, "<producer>FloTHERM</producer>"),
    "",
    indent(2, "<materials>"),
    ...PCB_DEFAULT,
    ...COMPONENT_DEFAULT,
    indent(2, "</materials>"),
    "",
    indent(2, "<geometry>"),
    indent(4, "<printedCircuitBoard>"),
    indent(6, "<name>PCB</name>"),
    indent(6, "<active>true</active>"),
    indent(6, "<location>"),
    indent(8, `<x>${formatEcxmlLength(extent.minX)}</x>`),
    indent(8, `<y>${formatEcxmlLength(extent.minY)}</y>`),
    indent(8, `<z>${ZERO}</z>`),
    indent(6, "</location>"),
    indent(6, "<size>"),
    indent(8, `<x>${formatEcxmlLength(extent.maxX - extent.minX)}</x>`),
    indent(8, `<y>${formatEcxmlLength(extent.maxY - extent.minY)}</y>`),
    indent(8, `<z>${formatEcxmlLength(thickness)}</z>`),
    indent(6, "</size>"),
    indent(6, "<plane>+xy</plane>"),
    indent(6, "<material>PCB_Default</material>"),
    indent(4, "</printedCircuitBoard>"),
    indent(4, "<assembly>"),
    indent(6, "<name>Components</name>"),
    indent(6, "<active>true</active>"),
    indent(6, "<geometry>"),
    blocks.length > 0 ? blocks.join("\n") : "",
    indent(6, "</geometry>"),
    indent(4, "</assembly>"),
    indent(2, "</geometry>"),
    "",
    "</neutralXML>",
    "",
  ].join("\n");
  return { blob: ecxmlBlob(text), filename: `${ecxmlBaseName(sourceFileName)}_cleaned.ecxml` };
}

export interface ThermalViaEcxmlArgs {
  project: PcbProject;
  sourceFileName?: string | null;
  anchorMode?: EcxmlAnchorMode | string;
  sideFilter?: ExportSideFilter;
  material: EcxmlMaterial;
  thicknessOverrideMm?: number;
}

/**
 * The thermal-via ECXML writer: one via block through the board under each active component's
 * footprint outline; only those of parts with "Has Via" ticked once any part has it.
 */
export function exportEcxmlFromCanonicalProject(args: ThermalViaEcxmlArgs): ExportFileResult {
  const { project, sourceFileName, material, thicknessOverrideMm } = args;
  const side = args.sideFilter ?? "both";
  const materialName = escapeXml(sanitizeIdfName(material.name, "Via"));
  const components = thermalFlagComponents(filterComponentsBySide(collectActiveComponents(project), side), partsWithThermalFlag(project, "via"));
  const thickness = isFiniteNumber(thicknessOverrideMm) ? thicknessOverrideMm : project.board.thicknessMm;
  if (!isPositiveNumber(thickness)) throw new Error(THERMAL_VIA_ECXML_FAILURE);
  const lowerLeftAnchor = (args.anchorMode ?? "lower-left") === "lower-left";

  const blocks: string[] = [];
  for (const { instance, part } of components) {
    if (!part?.geometry || part.geometry.length === 0) continue;
    const bounds = footprintBoundsFromGeometry(part.geometry, instance, project.metadata?.sourceFormat);
    if (!bounds || !(bounds.width > 0) || !(bounds.height > 0)) continue;
    const [x, y] = lowerLeftAnchor ? lowerLeft(bounds) : [formatEcxmlLength(bounds.centerX), formatEcxmlLength(bounds.centerY)];
    blocks.push(
      solid3dBlock({
        name: escapeXml(`TVIA_${instance.refDes}`),
        location: [x, y, ZERO],
        size: [formatEcxmlLength(bounds.width), formatEcxmlLength(bounds.height), formatEcxmlLength(thickness)],
        material: materialName,
        power: "0.000",
      }),
    );
  }
  if (blocks.length === 0) throw new Error(THERMAL_VIA_ECXML_FAILURE);
  const text = modelDocument("Thermal Via Model", materialXmlLines(material), blocks);
  return { blob: ecxmlBlob(text), filename: `${ecxmlBaseName(sourceFileName)}_thermal_via${ecxmlSideSuffix(side)}.ecxml` };
}

export interface ThermalPadEcxmlArgs {
  project: PcbProject;
  sourceFileName?: string | null;
  sideFilter?: ExportSideFilter;
  material: EcxmlMaterial;
  /** One thickness for every pad; absent, each pad takes its part's TIM thickness where parts
   *  have "Has TIM" ticked, else 1 mm. */
  padThicknessMm?: number;
  pcbThicknessOverrideMm?: number;
}

export function timThicknessFailure(partNumber: string, thicknessMm: unknown): string {
  return `The TIM thickness of part ${partNumber || "(no part number)"} is ${String(thicknessMm)} mm: set a positive TIM thickness on its Thermal tab, or give one pad thickness for all pads.`;
}

/**
 * A pad on each active component's outer face: on top of a top-side part, under a bottom-side
 * one; only on those of parts with "Has TIM" ticked once any part has it.
 */
export function exportThermalPadEcxmlFromCanonicalProject(args: ThermalPadEcxmlArgs): ExportFileResult {
  const { project, sourceFileName, material } = args;
  const side = args.sideFilter ?? "both";
  const materialName = escapeXml(sanitizeIdfName(material.name, "TIM-3"));
  const boardThickness = isFiniteNumber(args.pcbThicknessOverrideMm) ? args.pcbThicknessOverrideMm : project.board.thicknessMm;
  const ticked = partsWithThermalFlag(project, "tim");
  const fixedPad = isFiniteNumber(args.padThicknessMm) ? args.padThicknessMm : ticked.size > 0 ? undefined : 1;
  if ((fixedPad !== undefined && !isPositiveNumber(fixedPad)) || (side !== "bottom" && !isPositiveNumber(boardThickness))) {
    throw new Error(THERMAL_PAD_ECXML_FAILURE);
  }
  const thickness = isPositiveNumber(boardThickness) ? boardThickness : 0;

  const top: string[] = [];
  const bottom: string[] = [];
  for (const { instance, part } of thermalFlagComponents(filterComponentsBySide(collectActiveComponents(project), side), ticked)) {
    const bounds = resolveFootprintBounds(instance, part, project.metadata?.sourceFormat);
    if (!bounds || !(bounds.width > 0) || !(bounds.height > 0)) continue;
    // Without one thickness for all, only ticked parts are written, and each has its own.
    const pad = fixedPad ?? part?.thermal?.tim?.thicknessMm;
    if (!isPositiveNumber(pad)) throw new Error(timThicknessFailure(part?.partNumber ?? "", pad));
    const placement = resolveComponent3dPlacement(instance.side, componentHeightMm(instance, part), thickness);
    const z = placement.isTop ? placement.maxZMm : placement.minZMm - pad;
    const block = solid3dBlock({
      name: escapeXml(`TPAD_${instance.refDes}`),
      location: [...lowerLeft(bounds), formatEcxmlLength(z)],
      size: [formatEcxmlLength(bounds.width), formatEcxmlLength(bounds.height), formatEcxmlLength(pad)],
      material: materialName,
      power: "0.000",
    });
    (isTopBoardSide(instance.side) ? top : bottom).push(block);
  }
  const geometry = [...assemblyXmlLines("Thermal_Pads_Top", top), ...assemblyXmlLines("Thermal_Pads_Bottom", bottom)];
  if (geometry.length === 0) throw new Error(THERMAL_PAD_ECXML_FAILURE);
  const text = modelDocument("Thermal Pad Model", materialXmlLines(material), geometry);
  return { blob: ecxmlBlob(text), filename: `${ecxmlBaseName(sourceFileName)}_thermal_pad${ecxmlSideSuffix(side)}.ecxml` };
}
