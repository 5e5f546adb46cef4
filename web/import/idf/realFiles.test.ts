// The layout-tool and format-sample files a user would import.

import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { buildIdfDiagnosticsExportPayload } from "../diagnostics/idfPayload";
import { parseEmn } from "./emn";
import { parseEmpDetailed, parseEmpDefinitionLine, parseEmpPartGeometry } from "./emp";
import { readIdfUnitWord, readIdfVersion } from "./header";
import { parseBoardOutlineSectionDetailed } from "./outline";
import { fixturePath } from "../../testing/fixtures";

const fixtures = fixturePath();
const readIdf = (name: string) => readFileSync(path.join(fixtures, "idf", name), "utf8");

const errorsOf = (list: readonly { level: string }[] | undefined) => (list ?? []).filter((d) => d.level === "error");

describe("the IDF 3.0 sample pair (THOU, bare strings)", () => {
  const emn = parseEmn(readIdf("idf3-sample.emn"));
  const emp = parseEmpDetailed(readIdf("idf3-sample.emp"));

  it("reads the header's unit and version, and a 62 thou board", () => {
    expect(readIdfUnitWord(emn.sections.header)).toBe("THOU");
    expect(readIdfVersion(emn.sections.header)).toBe("3.0");
    expect(emn.stats.thickness).toBe(62);
    expect(emn.sectionOwners.boardOutline).toBe("MCAD");
  });

  it("reads the outline with its arcs and the circular cut-out", () => {
    expect(emn.outlineLoops).toHaveLength(2);
    const [outer, cutout] = emn.outlineLoops;
    expect(outer).toHaveLength(27);
    expect(outer.filter((p) => p.angle === -180)).toHaveLength(2);
    expect(cutout).toEqual([
      { x: 2650, y: 2350, id: 1, angle: 0 },
      { x: 3000, y: 2350, id: 1, angle: 360 },
    ]);
    expect(emn.stats.width).toBeCloseTo(5300);
    expect(emn.stats.height).toBeCloseTo(5900);
  });

  it("reads all 11 placements on both sides with their statuses", () => {
    expect(emn.components).toHaveLength(11);
    expect(emn.components.map((c) => c.refDes)).toEqual(["C1", "C2", "C3", "C4", "C5", "J1", "J2", "U1", "U2", "U3", "U4"]);
    expect(emn.components[0]).toEqual({
      packageType: "cs13_a",
      partNumber: "pn-cap",
      refDes: "C1",
      x: 4000,
      y: 1000,
      z: 100,
      rotation: 0,
      side: "TOP",
      placementStatus: "PLACED",
    });
    expect(emn.components.filter((c) => c.side === "BOTTOM").map((c) => c.refDes)).toEqual(["C3", "C5", "U1"]);
    expect(emn.components.find((c) => c.refDes === "U1")?.placementStatus).toBe("ECAD");
    expect(emn.components.find((c) => c.refDes === "J1")?.placementStatus).toBe("MCAD");
    expect(emn.components.find((c) => c.refDes === "U3")?.rotation).toBe(14);
  });

  it("reads the drilled holes and keeps the keep-outs raw", () => {
    expect(emn.holes).toHaveLength(91);
    expect(emn.holes.at(-2)).toEqual({
      x: 0,
      y: 4800,
      dia: 93,
      associatedPart: "BOARD",
      plating: "NPTH",
      type: "TOOL",
      owner: "MCAD",
    });
    const keepout = parseBoardOutlineSectionDetailed(emn.sections.routeKeepout).result.outlineLoops;
    expect(keepout).toEqual([[{ x: 2650, y: 2350, id: 0, angle: 0 }, { x: 3100, y: 2350, id: 0, angle: 360 }]]);
    expect(emn.sections.placeKeepout.filter((l) => l.trim() !== "")).toHaveLength(12);
  });

  it("reports only warnings: the sections this reader does not take", () => {
    expect(errorsOf(emn.diagnostics)).toEqual([]);
    expect(emn.diagnostics?.map((d) => d.code).sort()).toEqual([
      ...Array(3).fill("DIRECTIVE_UNKNOWN"),
      ...Array(3).fill("END_MARKER_UNEXPECTED"),
    ]);
  });

  it("reads the library's five definitions with THOU heights and outlines", () => {
    expect(emp.diagnostics).toEqual([]);
    expect(emp.components.map((d) => [d.packageType, d.partNumber])).toEqual([
      ["cs13_a", "pn-cap"],
      ["cc1210", "pn-cc1210"],
      ["conn_din24", "connector"],
      ["dip_14w", "pn-hs346-dip"],
      ["plcc_20", "pn-pal16l8-plcc"],
    ]);
    expect(emp.components[0].heightMm).toBeCloseTo(3.81);
    expect(emp.components[0].propLines).toHaveLength(2);
    expect(parseEmpDefinitionLine(emp.components[0].defLine)?.unit).toBe("THOU");
    const outline = parseEmpPartGeometry(emp.components[0].geometryLines);
    expect(outline).toHaveLength(1);
    expect(outline[0]).toHaveLength(13);
  });

  it("gives a diagnostics document with the header facts and no errors", () => {
    const payload = buildIdfDiagnosticsExportPayload({
      emnDiagnostics: emn.diagnostics,
      sourceFileName: "idf3-sample.emn",
      empDiagnostics: emp.diagnostics,
      empSourceFileName: "idf3-sample.emp",
      emnHeaderLines: emn.sections.header,
      emnComponentCount: emn.components.length,
      empDefinitionCount: emp.components.length,
    });
    expect(payload.idf).toEqual({
      version: "3.0",
      creationTool: "Sample File Generator",
      date: "10/22/96.16:02:44",
      unit: "THOU",
      componentCount: 11,
      empDefinitionCount: 5,
    });
    expect(payload.overall).toEqual({ total: 6, warningCount: 6, errorCount: 0 });
  });
});

describe("the 10,000-placement benchmark pair (quoted strings, MM)", () => {
  const emn = parseEmn(readIdf("bench10k.emn"));
  const emp = parseEmpDetailed(readIdf("bench10k.emp"));

  it("reads every placement, hole and definition without issues", () => {
    expect(emn.diagnostics).toBeUndefined();
    expect(emn.components).toHaveLength(10_000);
    expect(new Set(emn.components.map((c) => c.refDes)).size).toBe(10_000);
    expect(emn.components.some((c) => c.side === "BOTTOM")).toBe(true);
    expect(emn.holes).toHaveLength(200);
    expect(emn.stats).toEqual({ width: 300, height: 200, thickness: 1.6 });
    expect(readIdfUnitWord(emn.sections.header)).toBe("MM");
    expect(emp.diagnostics).toEqual([]);
    expect(emp.components).toHaveLength(1500);
    expect(emp.components.every((d) => d.heightMm !== undefined && d.geometryLines.length > 0)).toBe(true);
  });

  it("places only parts the library defines", () => {
    const defined = new Set(emp.components.map((d) => `${d.packageType}|${d.partNumber}`));
    expect(emn.components.every((c) => defined.has(`${c.packageType}|${c.partNumber}`))).toBe(true);
  });
});
