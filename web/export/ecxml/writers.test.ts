import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { describe, expect, it } from "vitest";

import { expectGolden } from "../golden";
import { buildExportTestProject, HOSTILE_NAMES, TEST_TIM_MATERIAL, TEST_VIA_MATERIAL } from "../testProject";
import { boardOutlineExtent } from "@/project/outlineExtent";
import { collectActiveComponents, filterComponentsBySide } from "./components";
import { formatEcxmlNumber } from "./format";
import {
  CLEANED_ECXML_FAILURE,
  exportCleanedEcxmlFromCanonicalProject,
  exportEcxmlFromCanonicalProject,
  exportThermalPadEcxmlFromCanonicalProject,
  THERMAL_PAD_ECXML_FAILURE,
  THERMAL_VIA_ECXML_FAILURE,
} from "./writers";

const here = import.meta.dirname;

async function text(blob: Blob): Promise<string> {
  return new TextDecoder().decode(new Uint8Array(await blob.arrayBuffer()));
}

function hasXmllint(): boolean {
  try {
    execFileSync("xmllint", ["--version"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

async function documents() {
  const project = buildExportTestProject();
  return [
    ["cleaned.ecxml", exportCleanedEcxmlFromCanonicalProject({ project, sourceFileName: "board.rev.emn" })],
    ["via_both.ecxml", exportEcxmlFromCanonicalProject({ project, sourceFileName: "board.rev.emn", material: TEST_VIA_MATERIAL })],
    [
      "via_top_center.ecxml",
      exportEcxmlFromCanonicalProject({ project, sourceFileName: "board.rev.emn", anchorMode: "center", sideFilter: "top", material: TEST_TIM_MATERIAL, thicknessOverrideMm: 2 }),
    ],
    ["pad_both.ecxml", exportThermalPadEcxmlFromCanonicalProject({ project, sourceFileName: "board.rev.emn", material: TEST_TIM_MATERIAL, padThicknessMm: 0.5 })],
  ] as const;
}

describe("ECXML writers", () => {
  it("write each document byte for byte as the golden file", async () => {
    for (const [name, result] of await documents()) {
      expect(result.blob.type).toBe("application/xml;charset=utf-8");
      expectGolden(here, name, await text(result.blob));
    }
  });

  it("name the files after the source without its last extension", async () => {
    const names = (await documents()).map(([, r]) => r.filename);
    expect(names).toEqual([
      "board.rev_cleaned.ecxml",
      "board.rev_thermal_via_both.ecxml",
      "board.rev_thermal_via_top.ecxml",
      "board.rev_thermal_pad_both.ecxml",
    ]);
    const project = buildExportTestProject();
    expect(exportCleanedEcxmlFromCanonicalProject({ project }).filename).toBe("project_cleaned.ecxml");
    expect(exportThermalPadEcxmlFromCanonicalProject({ project, sideFilter: "bottom", material: TEST_TIM_MATERIAL }).filename).toBe(
      "project_thermal_pad_bottom.ecxml",
    );
  });

  it.skipIf(!hasXmllint())("write well-formed XML (xmllint)", async () => {
    const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-ecxml-"));
    try {
      for (const [name, result] of await documents()) {
        const file = path.join(folder, name);
        writeFileSync(file, await text(result.blob));
        execFileSync("xmllint", ["--noout", file], { stdio: "pipe" });
      }
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });

  it("place whole-board components above a top face and below a bottom face", async () => {
    const project = buildExportTestProject();
    const xml = await text(exportCleanedEcxmlFromCanonicalProject({ project }).blob);
    const block = (name: string) => xml.slice(xml.indexOf(`<name>${name}</name>`)).split("</solid3dBlock>")[0];
    expect(block("U1")).toContain("<z>0.001600000000</z>");
    expect(block("U1")).toContain("<z>0.002000000000</z>");
    expect(block("R1")).toContain("<z>-0.000500000000</z>");
    // A negative power is written as 0; an escaped refDes; the inactive instance is absent.
    expect(block("R1")).toContain("<powerDissipation>0.000000000000</powerDissipation>");
    expect(xml).toContain("<name>C&amp;1</name>");
    expect(xml).not.toContain("<name>X1</name>");
  });

  it.each([
    ["the whole board without thickness", () => exportCleanedEcxmlFromCanonicalProject({ project: withBoard({ thicknessMm: 0 }) }), CLEANED_ECXML_FAILURE],
    ["the whole board without outline", () => exportCleanedEcxmlFromCanonicalProject({ project: withBoard({ outlineLoops: [] }) }), CLEANED_ECXML_FAILURE],
    ["vias without thickness", () => exportEcxmlFromCanonicalProject({ project: withBoard({ thicknessMm: 0 }), material: TEST_VIA_MATERIAL }), THERMAL_VIA_ECXML_FAILURE],
    [
      "top vias with only bottom parts",
      () => exportEcxmlFromCanonicalProject({ project: onlyBottom(), sideFilter: "top", material: TEST_VIA_MATERIAL }),
      THERMAL_VIA_ECXML_FAILURE,
    ],
    [
      "top pads without thickness",
      () => exportThermalPadEcxmlFromCanonicalProject({ project: withBoard({ thicknessMm: 0 }), sideFilter: "top", material: TEST_TIM_MATERIAL }),
      THERMAL_PAD_ECXML_FAILURE,
    ],
    [
      "pads of zero thickness",
      () => exportThermalPadEcxmlFromCanonicalProject({ project: buildExportTestProject(), padThicknessMm: 0, material: TEST_TIM_MATERIAL }),
      THERMAL_PAD_ECXML_FAILURE,
    ],
  ])("refuse %s", (_name, write, message) => {
    expect(write).toThrow(message);
  });

  it("write vias with an override thickness and bottom pads without any board thickness", async () => {
    const vias = exportEcxmlFromCanonicalProject({ project: withBoard({ thicknessMm: 0 }), material: TEST_VIA_MATERIAL, thicknessOverrideMm: 1.2 });
    expect(await text(vias.blob)).toContain("<z>0.001200000000</z>");
    const pads = await text(
      exportThermalPadEcxmlFromCanonicalProject({ project: withBoard({ thicknessMm: Number.NaN }), sideFilter: "bottom", material: TEST_TIM_MATERIAL }).blob,
    );
    // R1: height 0.5 and pad 1 below the bottom face.
    expect(pads).toContain("<z>-0.001500000000</z>");
    expect(pads).not.toContain("Thermal_Pads_Top");
  });
});

function withBoard(board: Partial<ReturnType<typeof buildExportTestProject>["board"]>) {
  const project = buildExportTestProject();
  project.board = { ...project.board, ...board };
  return project;
}

function onlyBottom() {
  const project = buildExportTestProject();
  for (const key of Object.keys(project.instances)) project.instances[key].side = "BOTTOM";
  return project;
}

describe("the side rule", () => {
  it("takes BOT in any case as the bottom side in the side filter and the pad grouping", async () => {
    const project = buildExportTestProject();
    project.instances["U1"].side = " bot " as never;
    const names = (side: "top" | "bottom") => filterComponentsBySide(collectActiveComponents(project), side).map((c) => c.instance.refDes);
    expect(names("bottom")).toEqual(["U1", "R1", "D1"]);
    expect(names("top")).toEqual(["U2", "C&1", "M1"]);
    const pads = await text(exportThermalPadEcxmlFromCanonicalProject({ project, material: TEST_TIM_MATERIAL }).blob);
    expect(pads.indexOf("TPAD_U1")).toBeGreaterThan(pads.indexOf("Thermal_Pads_Bottom"));
  });
});

describe("ECXML number form and board extent", () => {
  it.each([
    [1.6e-3, "0.001600000000"],
    [-1e-15, "0.000000000000"],
    [Number.NaN, "0.000000000000"],
    [Infinity, "0.000000000000"],
    [-0.0025, "-0.002500000000"],
  ])("writes %s as %s", (value, expected) => {
    expect(formatEcxmlNumber(value)).toBe(expected);
  });

  it("counts full circles and arc bulges", () => {
    expect(boardOutlineExtent(buildExportTestProject().board.outlineLoops)).toEqual({ minX: 0, minY: 0, maxX: 60, maxY: 20 });
    const clockwise = [[{ id: 0, x: 0, y: 0 }, { id: 0, x: 10, y: 0, angle: -180 }]];
    expect(boardOutlineExtent(clockwise)).toEqual({ minX: 0, minY: 0, maxX: 10, maxY: 5 });
    const circle = [[{ id: 0, x: 5, y: 5 }, { id: 0, x: 8, y: 5, angle: 360 }]];
    expect(boardOutlineExtent(circle)).toEqual({ minX: 2, minY: 2, maxX: 8, maxY: 8 });
  });
});

describe("names from input files", () => {
  it.skipIf(!hasXmllint())("keep all three documents well-formed and read back as written (xmllint)", async () => {
    const project = buildExportTestProject();
    project.instances = {};
    HOSTILE_NAMES.forEach(([, name], k) => {
      project.instances[name] = { refDes: name, partId: "QFN", x: 5 + k * 4, y: 10, rotation: 0, side: k % 2 ? "BOTTOM" : "TOP", active: true, visible: true };
    });
    const material = { ...TEST_VIA_MATERIAL, name: "Via\r\n<&>\u0001" };
    const documents = [
      ["cleaned.ecxml", exportCleanedEcxmlFromCanonicalProject({ project }), "//assembly/geometry/solid3dBlock/name", ""],
      ["via.ecxml", exportEcxmlFromCanonicalProject({ project, material }), "//geometry/solid3dBlock/name", "TVIA_"],
      ["pad.ecxml", exportThermalPadEcxmlFromCanonicalProject({ project, material }), "//assembly/geometry/solid3dBlock/name", "TPAD_"],
    ] as const;
    const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-ecxml-names-"));
    try {
      for (const [file, result, names, prefix] of documents) {
        const target = path.join(folder, file);
        writeFileSync(target, await text(result.blob));
        execFileSync("xmllint", ["--noout", target], { stdio: "pipe" });
        const read = (xpath: string) => execFileSync("xmllint", ["--xpath", `string(${xpath})`, target], { encoding: "utf8" }).replace(/\n$/, "");
        // The pad file groups top-side blocks before bottom-side ones.
        const expected = HOSTILE_NAMES.map(([, name], k) => ({ name, top: k % 2 === 0 }))
          .sort((a, b) => (prefix === "TPAD_" ? Number(b.top) - Number(a.top) : 0))
          .map(({ name }) => prefix + name.replace("\u0001", "\ufffd"));
        expect(expected.map((_, k) => read(`(${names})[${k + 1}]`))).toEqual(expected);
        if (prefix !== "") expect(read("//materials/material/name")).toBe("Via__<&>_");
      }
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }, 120_000);
});
