import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import JSZip from "jszip";
import { describe, expect, it } from "vitest";

import { buildIdfProjectFromTexts } from "@/import/idf/importFlow";
import { normalizePcbProject } from "@/project/normalize";

import { expectGolden } from "../golden";
import { buildExportTestProject } from "../testProject";
import { closeIdfLoops, exportIdfFromCanonicalProject, formatIdfSectionHeader, formatIdfTimestamp } from "./cleanedIdf";

const here = import.meta.dirname;
const FIXTURES = process.env.TOBRISK_FIXTURES ?? path.resolve(here, "../../../../shared/fixtures");
const CLOCK = new Date(2026, 2, 1, 9, 5, 7);

async function unzip(blob: Blob): Promise<{ names: string[]; texts: Map<string, string> }> {
  const zip = await JSZip.loadAsync(new Uint8Array(await blob.arrayBuffer()));
  const names = Object.keys(zip.files);
  const texts = new Map<string, string>();
  for (const name of names) texts.set(name, await zip.file(name)!.async("string"));
  return { names, texts };
}

function hasTool(tool: string, args: string[]): boolean {
  return spawnSync(tool, args, { stdio: "ignore" }).error === undefined;
}

describe("cleaned IDF export", () => {
  it("writes the pair byte for byte as the golden files, board file first", async () => {
    const result = await exportIdfFromCanonicalProject({ project: buildExportTestProject(), sourceFileName: "board.rev.emn", includeHoles: true, now: CLOCK });
    expect(result.filename).toBe("board.rev_cleaned_idf.zip");
    expect(result.exportedComponentCount).toBe(6);
    const { names, texts } = await unzip(result.blob);
    expect(names).toEqual(["board.rev_cleaned.emn", "board.rev_cleaned.emp"]);
    expectGolden(here, "board.rev_cleaned.emn", texts.get(names[0])!);
    expectGolden(here, "board.rev_cleaned.emp", texts.get(names[1])!);
  });

  it("names everything after the product without a source name and leaves holes out on request", async () => {
    const result = await exportIdfFromCanonicalProject({ project: buildExportTestProject(), includeHoles: false, now: CLOCK });
    expect(result.filename).toBe("tobrisk_project_cleaned_idf.zip");
    const { names, texts } = await unzip(result.blob);
    expect(names).toEqual(["tobrisk_project_cleaned.emn", "tobrisk_project_cleaned.emp"]);
    const emn = texts.get(names[0])!;
    expect(emn.split("\n")[2]).toBe('"Tobrisk_Project" MM');
    expect(emn).not.toContain(".DRILLED_HOLES");
  });

  it("ends every loop but a circle on its first point", () => {
    const open = [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1, angle: 90 }];
    const circle = [{ x: 0, y: 0 }, { x: 1, y: 0, angle: 360 }];
    const closed = [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 0, y: 1 }, { x: 0, y: 0 }];
    expect(closeIdfLoops([open, circle, closed])).toEqual([[...open, { x: 0, y: 0, angle: 0 }], circle, closed]);
  });

  it.each([
    ["BOARD_OUTLINE", "mcad", ".BOARD_OUTLINE MCAD"],
    [".place_keepout", "Ecad", ".PLACE_KEEPOUT ECAD"],
    ["VIA_KEEPOUT", "someone", ".VIA_KEEPOUT UNOWNED"],
  ])("writes the header of %s owned by %s as %s", (name, owner, expected) => {
    expect(formatIdfSectionHeader(name, owner)).toBe(expected);
  });

  it("writes the time stamp with two digits per field", () => {
    expect(formatIdfTimestamp(CLOCK)).toBe("2026/03/01.09:05:07");
  });
});
