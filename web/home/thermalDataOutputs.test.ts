// What the user sets on the Part and Thermal tabs, typed through the same store verbs the tabs
// use, read back from every output that carries it: Total Heat, the list, the heat map, the
// cleaned ECXML (xmllint), the workbook (SheetJS on the written bytes), the cleaned IDF (our
// own library reader) and the thermal via and pad files.
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import * as XLSX from "@e965/xlsx";
import JSZip from "jszip";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { exportCleanedEcxmlFromCanonicalProject, exportEcxmlFromCanonicalProject, exportThermalPadEcxmlFromCanonicalProject } from "@/export/ecxml/writers";
import { exportIdfFromCanonicalProject } from "@/export/idf/cleanedIdf";
import { TEST_TIM_MATERIAL, TEST_VIA_MATERIAL } from "@/export/testProject";
import { hasTool, READERS_REQUIRED, withTempFolder, xmllintErrors, xmllintString } from "@/export/testReaders";
import { exportActiveComponentsExcelAsync } from "@/export/workbook/powerList";
import { parseOdbPreview } from "@/import/odb/browser/preview";
import { buildProjectFromOdbPreview, fillPartShapesFromSizes } from "@/import/odb/flow/buildProject";
import { parseEmp } from "@/import/idf/emp";
import { normalizePcbProject } from "@/project/normalize";
import { selectResolvedComponents } from "@/project/selectors";
import { createInitialWorkspaceFields, useWorkspaceStore } from "@/project/store";
import type { PcbProject } from "@/project/types";
import { fixturePath } from "@/testing/fixtures";

import { buildComponentRows } from "./list/listModel";
import { readNumber } from "./panel/valueReaders";
import { statusBarItems } from "./statusBarModel";
import { computeHeatmapStats } from "./views/geometry/heatmap";
import { createWorkspaceHandlers } from "./workspaceHandlers";

const FIXTURE = "altium-praxis.tgz";
// Four tantalum capacitors on the top side; the board has no power anywhere else.
const POWERED = "TANT::T491A475K010AT7280";
const VIA_PARTS = ["Switch::TVDM04", POWERED];
const TIM_PART = "PMEG1030EJ::PMEG1030EJ";

let imported: PcbProject;

beforeAll(async () => {
  const bytes = readFileSync(fixturePath("odb", FIXTURE));
  const preview = await parseOdbPreview(new File([bytes], FIXTURE), { rotationMode: "auto" });
  const built = buildProjectFromOdbPreview(preview, "MM");
  fillPartShapesFromSizes(built, preview.components);
  built.metadata.sourceFileName = FIXTURE;
  imported = normalizePcbProject(built);
});

afterEach(() => useWorkspaceStore.setState(createInitialWorkspaceFields()));

/** The imported board in the store, edited by `edit` through the panel's callbacks. */
function boardAsEdited(edit: (handlers: ReturnType<typeof createWorkspaceHandlers>) => void = () => {}): PcbProject {
  useWorkspaceStore.getState().setPcbProject(imported);
  edit(createWorkspaceHandlers(useWorkspaceStore));
  return useWorkspaceStore.getState().pcbProject!;
}

const typePartPower = (text: string) => (h: ReturnType<typeof createWorkspaceHandlers>) => h.onUpdatePart(POWERED, { defaultPowerW: readNumber(text) ?? null });

const refDesOf = (project: PcbProject, partId: string) =>
  Object.values(project.instances)
    .filter((i) => i.partId === partId)
    .map((i) => i.refDes);

const textOf = async (blob: Blob) => new TextDecoder().decode(new Uint8Array(await blob.arrayBuffer()));
const blockNames = (xml: string) => [...xml.matchAll(/<solid3dBlock>\s*<name>([^<]*)<\/name>/g)].map((m) => m[1]);

describe("a part power typed on the Part tab", () => {
  it("stands for every instance without a power of its own in Total Heat, the list and the heat map", () => {
    const before = boardAsEdited();
    const heat = (project: PcbProject) =>
      statusBarItems({ ...createInitialWorkspaceFields(), pcbProject: project, selectedRefDes: [], viewerCoords: null, currentSide: null, importedFileName: FIXTURE, libraryCount: null, viewMode: "2d", userThicknessMm: null }).left.find((item) => item.startsWith("Total Heat"));
    expect(heat(before)).toBe("Total Heat: 0.000 W");

    const project = boardAsEdited(typePartPower("0.75"));
    const powered = refDesOf(project, POWERED);
    expect(powered).toHaveLength(4);
    expect(heat(project)).toBe("Total Heat: 3.000 W");

    const rows = buildComponentRows(project).filter((row) => powered.includes(row.refDes));
    expect(rows.map((row) => row.powerDissipationW)).toEqual([0.75, 0.75, 0.75, 0.75]);
    const stats = computeHeatmapStats(selectResolvedComponents(project), "all");
    expect(stats.powerCount).toBe(4);
    expect([...stats.powerByRefDes.keys()].sort()).toEqual([...powered].sort());

    // An instance's own power, 0 included, is its power; deleting the part's power gives none back.
    const edited = boardAsEdited((h) => {
      typePartPower("0.75")(h);
      h.onUpdateInstances([powered[0]], { powerDissipationW: 0 });
      h.onUpdateInstances([powered[1]], { powerDissipationW: 2 });
    });
    expect(heat(edited)).toBe("Total Heat: 3.500 W");
    expect(heat(boardAsEdited(typePartPower("")))).toBe("Total Heat: 0.000 W");
  });

  it.skipIf(!READERS_REQUIRED && !hasTool("xmllint", ["--version"]))("is the power of those instances in the cleaned ECXML (xmllint)", async () => {
    const project = boardAsEdited(typePartPower("0.75"));
    const [first] = refDesOf(project, POWERED);
    const other = Object.values(project.instances).find((i) => i.partId !== POWERED)!.refDes;
    const xml = await textOf(exportCleanedEcxmlFromCanonicalProject({ project, sourceFileName: FIXTURE }).blob);
    await withTempFolder("tobrisk-power-ecxml-", (folder) => {
      const file = path.join(folder, "board.ecxml");
      writeFileSync(file, xml);
      expect(xmllintErrors(file)).toBeNull();
      const power = (refDes: string) => xmllintString(file, `//solid3dBlock[name='${refDes}']/powerDissipation`).trim();
      expect(power(first)).toBe("0.750000000000");
      expect(power(other)).toBe("0.000000000000");
      expect(xmllintString(file, "sum(//solid3dBlock/powerDissipation)").trim()).toBe("3");
    });
  });

  it("is the power of those instances in the workbook as SheetJS reads the written bytes", async () => {
    const project = boardAsEdited(typePartPower("0.75"));
    const saved: Blob[] = [];
    await exportActiveComponentsExcelAsync(project, FIXTURE, vi.fn(), (blob) => saved.push(blob));
    const book = XLSX.read(new Uint8Array(await saved[0].arrayBuffer()), { type: "array" });
    const rows = XLSX.utils.sheet_to_json<unknown[]>(book.Sheets["Active Components"], { header: 1 }).slice(2);
    const power = new Map(rows.map((row) => [row[0], row[8]]));
    expect(refDesOf(project, POWERED).map((refDes) => power.get(refDes))).toEqual([0.75, 0.75, 0.75, 0.75]);
    expect(rows.reduce((sum: number, row) => sum + Number(row[8]), 0)).toBeCloseTo(3, 9);
  });

  it("is the POWER_OPR of the part in the cleaned IDF as our library reader reads it", async () => {
    const project = boardAsEdited(typePartPower("0.75"));
    const zip = await JSZip.loadAsync(new Uint8Array(await (await exportIdfFromCanonicalProject({ project, sourceFileName: FIXTURE })).blob.arrayBuffer()));
    const emp = await zip.file(Object.keys(zip.files).find((name) => name.endsWith(".emp"))!)!.async("string");
    const powerLines = parseEmp(emp).flatMap((d) => d.propLines.filter((line) => line.includes("POWER_OPR")).map((line) => `${d.partNumber}: ${line.trim()}`));
    expect(powerLines).toEqual([`${project.parts[POWERED].partNumber}: PROP POWER_OPR 750.000000`]);
  });
});

describe("Has Via and Has TIM ticked on the Thermal tab", () => {
  const tick = (h: ReturnType<typeof createWorkspaceHandlers>, project: PcbProject) => {
    for (const partId of VIA_PARTS) h.onUpdatePartThermal(partId, { via: { enabled: true, materialName: project.parts[partId].thermal.via.materialName } });
    h.onUpdatePartThermal(TIM_PART, { tim: { enabled: true, thicknessMm: 0.4, materialName: "TIM-3" } });
  };

  it("give thermal vias and pads to the active instances of the ticked parts only", async () => {
    const project = boardAsEdited((h) => tick(h, imported));
    const vias = blockNames(await textOf(exportEcxmlFromCanonicalProject({ project, material: TEST_VIA_MATERIAL }).blob));
    const wanted = VIA_PARTS.flatMap((partId) => refDesOf(project, partId)).map((r) => `TVIA_${r}`);
    expect(vias.sort()).toEqual(wanted.sort());
    expect(vias).toHaveLength(9);

    const padXml = await textOf(exportThermalPadEcxmlFromCanonicalProject({ project, material: TEST_TIM_MATERIAL }).blob);
    expect(blockNames(padXml).sort()).toEqual(refDesOf(project, TIM_PART).map((r) => `TPAD_${r}`).sort());
    // Each pad as thick as its part's TIM, unless one thickness is given for all.
    const thickness = (xml: string) => [...xml.matchAll(/<size>[\s\S]*?<z>([^<]*)<\/z>/g)].map((m) => m[1]);
    expect(new Set(thickness(padXml))).toEqual(new Set(["0.000400000000"]));
    const fixed = await textOf(exportThermalPadEcxmlFromCanonicalProject({ project, material: TEST_TIM_MATERIAL, padThicknessMm: 2 }).blob);
    expect(new Set(thickness(fixed))).toEqual(new Set(["0.002000000000"]));
  });

  it("leave every active footprint its via and pad while no part is ticked", async () => {
    const project = boardAsEdited();
    const active = Object.values(project.instances).filter((i) => i.active !== false).length;
    expect(active).toBe(303);
    expect(blockNames(await textOf(exportEcxmlFromCanonicalProject({ project, material: TEST_VIA_MATERIAL }).blob))).toHaveLength(active);
    expect(blockNames(await textOf(exportThermalPadEcxmlFromCanonicalProject({ project, material: TEST_TIM_MATERIAL }).blob))).toHaveLength(active);
  });
});
