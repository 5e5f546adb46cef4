import { describe, expect, it } from "vitest";

import { createDefaultPartThermal, createEmptyPcbProject } from "@/project/create";
import { createKeyedRecord } from "@/project/keyed";
import { effectiveThicknessMm } from "@/project/thickness";
import type { ComponentInstance, PartDefinition, PcbProject } from "@/project/types";

import { statusBarItems, type StatusBarInputs } from "./statusBarModel";

function boardWith(n: number, mapped: number, extra: (i: number) => Partial<ComponentInstance> = () => ({})): PcbProject {
  const p = createEmptyPcbProject();
  const parts = createKeyedRecord<PartDefinition>();
  parts.M = { partNumber: "M", packageType: "", thermal: createDefaultPartThermal(), match: { status: "matched", confidence: 100, source: "partNumber" } };
  parts.U = { partNumber: "U", packageType: "", thermal: createDefaultPartThermal() };
  const instances = createKeyedRecord<ComponentInstance>();
  for (let i = 0; i < n; i++) {
    instances[`R${i}`] = { refDes: `R${i}`, partId: i < mapped ? "M" : "U", x: 0, y: 0, rotation: 0, side: "TOP", active: true, visible: true, ...extra(i) };
  }
  return { ...p, parts, instances, board: { ...p.board, thicknessMm: 1.6, stats: { width: 100, height: 80.5 } } };
}

const base: StatusBarInputs = {
  pcbProject: null,
  selectedRefDes: [],
  viewerCoords: null,
  currentSide: null,
  importedFileName: null,
  libraryCount: null,
  viewMode: "2d",
  userThicknessMm: null,
};

describe("status bar", () => {
  it("reads No project loaded alone without a project", () => {
    expect(statusBarItems(base)).toEqual({ left: ["No project loaded"], boardSize: null, right: [] });
  });

  it("summarises components, mapping and heat", () => {
    const p = boardWith(3, 2, (i) => ({ powerDissipationW: [1, 5, 0.5][i], active: i === 1 ? false : true }));
    const items = statusBarItems({ ...base, pcbProject: p, importedFileName: "board.emn", selectedRefDes: ["R0"] });
    expect(items.left).toEqual(["board.emn", "3 components", "Mapped 2 · Unmapped 1", "Total Heat: 1.500 W", "1 selected"]);
    expect(items.boardSize).toBe("W: 100.00 H: 80.50");
    expect(statusBarItems({ ...base, pcbProject: boardWith(1000, 999) }).left[2]).toBe("Mapped 100%");
  });

  it("prefers an ODB++ source path and shows side, cursor and library only where they apply", () => {
    const p = boardWith(1, 1);
    p.metadata = { ...p.metadata, odbSourcePath: " /boards/job.tgz ", sourceFileName: "job.tgz" };
    const items = statusBarItems({ ...base, pcbProject: p, importedFileName: "job.tgz", currentSide: "top", viewerCoords: { x: 1.26, y: 2 }, libraryCount: 0 });
    expect(items.left[0]).toBe("/boards/job.tgz");
    expect(items.right).toEqual(["Top", "X 1.3 Y 2.0 mm", "Library empty"]);
    expect(statusBarItems({ ...base, viewMode: "3d", currentSide: "top", viewerCoords: { x: 1, y: 2 }, libraryCount: 12 }).right).toEqual([
      "Library: 12 parts",
    ]);
  });

  it("takes the typed thickness, then the board's, then the stack-up's", () => {
    const p = boardWith(1, 1);
    expect(effectiveThicknessMm(p, 2)).toBe(2);
    expect(effectiveThicknessMm(p, null)).toBe(1.6);
    const thin = { ...p, board: { ...p.board, thicknessMm: 0, stackup: { source: "default", totalThickness: 1.2, layers: [], warnings: [] } } } as PcbProject;
    expect(effectiveThicknessMm(thin, null)).toBe(1.2);
  });
});
