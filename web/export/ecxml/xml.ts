// The element layouts shared by the ECXML documents: materials, blocks, assemblies and the
// frame of the thermal via and pad files. Indents are fixed per element.
import type { MaterialRecord } from "@/project/libraryRecords";

import { sanitizeIdfName } from "../fileNames";
import { escapeXml, formatEcxmlNumber, indent } from "./format";
import { isPositiveNumber } from "@/project/numbers";

export const ECXML_MEDIA_TYPE = "application/xml;charset=utf-8";
export const XML_DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="no" ?>';

export type EcxmlMaterial = Pick<
  MaterialRecord,
  "name" | "thermalConductivity" | "thermalConductivityHorizontal" | "thermalConductivityVertical" | "density" | "specificHeat" | "emissivity"
>;

function numberOr0(value: unknown): number {
  return typeof value === "number" && !Number.isNaN(value) ? value : 0;
}

/** The conductivity part of a material element, given as its numbers' texts. */
export interface MaterialTexts {
  name: string;
  density: string;
  specificHeat: string;
  emissivity: string;
  conductivity: { orthotropic: [x: string, y: string, z: string] } | { isotropic: string };
}

export function materialElementLines(m: MaterialTexts): string[] {
  const lines = [
    indent(4, "<material>"),
    indent(6, `<name>${m.name}</name>`),
    indent(6, `<density>${m.density}</density>`),
    indent(6, `<specific_heat>${m.specificHeat}</specific_heat>`),
    indent(6, `<surfaceEmissivity>${m.emissivity}</surfaceEmissivity>`),
    indent(6, "<thermalConductivity>"),
  ];
  if ("orthotropic" in m.conductivity) {
    const [x, y, z] = m.conductivity.orthotropic;
    lines.push(
      indent(8, "<orthotropic>"),
      indent(10, `<x>${x}</x>`),
      indent(10, `<y>${y}</y>`),
      indent(10, `<z>${z}</z>`),
      indent(8, "</orthotropic>"),
    );
  } else {
    lines.push(indent(8, "<isotropic>"), indent(10, `<conductivity>${m.conductivity.isotropic}</conductivity>`), indent(8, "</isotropic>"));
  }
  lines.push(indent(6, "</thermalConductivity>"), indent(4, "</material>"));
  return lines;
}

/** The element of a library material; orthotropic when both directional conductivities are set. */
export function materialXmlLines(material: EcxmlMaterial): string[] {
  const horizontal = material.thermalConductivityHorizontal;
  const vertical = material.thermalConductivityVertical;
  const conductivity =
    isPositiveNumber(horizontal) && isPositiveNumber(vertical)
      ? { orthotropic: [formatEcxmlNumber(horizontal), formatEcxmlNumber(horizontal), formatEcxmlNumber(vertical)] as [string, string, string] }
      : { isotropic: formatEcxmlNumber(numberOr0(material.thermalConductivity)) };
  return materialElementLines({
    name: escapeXml(sanitizeIdfName(material.name, "Material")),
    density: formatEcxmlNumber(numberOr0(material.density)),
    specificHeat: formatEcxmlNumber(numberOr0(material.specificHeat)),
    emissivity: formatEcxmlNumber(numberOr0(material.emissivity)),
    conductivity,
  });
}

/** One block's values, already in their written form. */
export interface BlockTexts {
  name: string;
  location: [x: string, y: string, z: string];
  size: [x: string, y: string, z: string];
  material: string;
  power: string;
}

export function solid3dBlock(b: BlockTexts): string {
  return [
    indent(8, "<solid3dBlock>"),
    indent(10, `<name>${b.name}</name>`),
    indent(10, "<active>true</active>"),
    indent(10, "<location>"),
    indent(12, `<x>${b.location[0]}</x>`),
    indent(12, `<y>${b.location[1]}</y>`),
    indent(12, `<z>${b.location[2]}</z>`),
    indent(10, "</location>"),
    indent(10, "<size>"),
    indent(12, `<x>${b.size[0]}</x>`),
    indent(12, `<y>${b.size[1]}</y>`),
    indent(12, `<z>${b.size[2]}</z>`),
    indent(10, "</size>"),
    indent(10, `<material>${b.material}</material>`),
    indent(10, `<powerDissipation>${b.power}</powerDissipation>`),
    indent(8, "</solid3dBlock>"),
  ].join("\n");
}

export function assemblyXmlLines(name: string, blocks: readonly string[]): string[] {
  if (blocks.length === 0) return [];
  return [
    indent(4, "<assembly>"),
    indent(6, `<name>${escapeXml(name)}</name>`),
    indent(6, "<active>true</active>"),
    indent(6, "<geometry>"),
    ...blocks,
    indent(6, "</geometry>"),
    indent(4, "</assembly>"),
  ];
}

/** The document of the thermal via and pad files around their material and geometry. */
export function modelDocument(modelName: string, material: readonly string[], geometry: readonly string[]): string {
  return [
    XML_DECLARATION,
    "<neutralXML>",
    "",
    indent(2, `<name>${modelName}</name>`),
    indent(2, "<producer>FloTHERM</producer>"),
    "",
    indent(2, "<materials>"),
    ...material,
    indent(2, "</materials>"),
    "",
    indent(2, "<geometry>"),
    ...geometry,
    indent(2, "</geometry>"),
    "",
    "</neutralXML>",
    "",
  ].join("\n");
}

export function ecxmlBlob(text: string): Blob {
  return new Blob([new TextEncoder().encode(text)], { type: ECXML_MEDIA_TYPE });
}

/** The file-name suffix of a side filter. */
export function ecxmlSideSuffix(sideFilter: string): string {
  return sideFilter === "top" ? "_top" : sideFilter === "bottom" ? "_bottom" : "_both";
}
