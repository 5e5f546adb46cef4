import { describe, expect, it } from "vitest";

import type { PcbProject } from "@/project/types";

import { buildExportTestProject, TEST_TIM_MATERIAL, TEST_VIA_MATERIAL } from "../testProject";
import type { ExportSideFilter } from "./components";
import { exportEcxmlFromCanonicalProject, exportThermalPadEcxmlFromCanonicalProject, THERMAL_VIA_ECXML_FAILURE, timThicknessFailure } from "./writers";

const textOf = async (blob: Blob) => new TextDecoder().decode(new Uint8Array(await blob.arrayBuffer()));

/** Each block's name and its size along z, in metres as written. */
function blocks(xml: string): string[] {
  return [...xml.matchAll(/<solid3dBlock>\s*<name>([^<]*)<\/name>[\s\S]*?<size>[\s\S]*?<z>([^<]*)<\/z>/g)].map((m) => `${m[1]} ${m[2]}`);
}

// The small board: QFN under U1 and U2 (top), RES under R1 (bottom), DISC under D1 (bottom),
// CAP without geometry under C&1 and the inactive X1, and M1 of a missing part.
function boardWith(ticks: { via?: string[]; tim?: Record<string, number> }): PcbProject {
  const project = buildExportTestProject();
  for (const id of ticks.via ?? []) project.parts[id].thermal.via.enabled = true;
  for (const [id, thicknessMm] of Object.entries(ticks.tim ?? {})) project.parts[id].thermal.tim = { ...project.parts[id].thermal.tim, enabled: true, thicknessMm };
  return project;
}

describe("thermal vias by Has Via", () => {
  it.each([
    ["no part ticked: every active footprint", [], "both", ["TVIA_U1", "TVIA_U2", "TVIA_R1", "TVIA_D1"]],
    ["one part ticked: its instances", ["QFN"], "both", ["TVIA_U1", "TVIA_U2"]],
    ["two parts ticked, bottom side", ["QFN", "RES"], "bottom", ["TVIA_R1"]],
    ["a ticked part of inactive and outline-less instances with another", ["CAP", "DISC"], "both", ["TVIA_D1"]],
  ] as [string, string[], ExportSideFilter, string[]][])("%s", async (_, via, sideFilter, expected) => {
    const project = boardWith({ via });
    const xml = await textOf(exportEcxmlFromCanonicalProject({ project, material: TEST_VIA_MATERIAL, sideFilter }).blob);
    expect(blocks(xml).map((b) => b.split(" ")[0])).toEqual(expected);
  });

  it("writes nothing for the others when the ticked parts give no via on that side", () => {
    expect(() => exportEcxmlFromCanonicalProject({ project: boardWith({ via: ["QFN"] }), material: TEST_VIA_MATERIAL, sideFilter: "bottom" })).toThrow(
      THERMAL_VIA_ECXML_FAILURE,
    );
  });
});

describe("thermal pads by Has TIM", () => {
  const ALL_AT_1MM = ["TPAD_U1", "TPAD_U2", "TPAD_C&amp;1", "TPAD_M1", "TPAD_R1", "TPAD_D1"].map((n) => `${n} 0.001000000000`);
  it.each([
    ["no part ticked: every active component, 1 mm", {}, undefined, ALL_AT_1MM],
    ["one part ticked: its instances at its TIM thickness", { QFN: 0.3 }, undefined, ["TPAD_U1 0.000300000000", "TPAD_U2 0.000300000000"]],
    ["two parts ticked: each at its own thickness", { QFN: 0.3, RES: 0.6 }, undefined, ["TPAD_U1 0.000300000000", "TPAD_U2 0.000300000000", "TPAD_R1 0.000600000000"]],
    ["a thickness given for all wins over the parts'", { QFN: 0.3 }, 2, ["TPAD_U1 0.002000000000", "TPAD_U2 0.002000000000"]],
  ] as [string, Record<string, number>, number | undefined, string[]][])("%s", async (_, tim, padThicknessMm, expected) => {
    const project = boardWith({ tim });
    const xml = await textOf(exportThermalPadEcxmlFromCanonicalProject({ project, material: TEST_TIM_MATERIAL, padThicknessMm }).blob);
    expect(blocks(xml)).toEqual(expected);
  });

  it("refuses a ticked part whose TIM thickness is not positive, naming it", () => {
    const project = boardWith({ tim: { QFN: 0.3, RES: 0 } });
    expect(() => exportThermalPadEcxmlFromCanonicalProject({ project, material: TEST_TIM_MATERIAL })).toThrow(timThicknessFailure("R0603", 0));
    expect(() => exportThermalPadEcxmlFromCanonicalProject({ project, material: TEST_TIM_MATERIAL, padThicknessMm: 1 })).not.toThrow();
  });
});
