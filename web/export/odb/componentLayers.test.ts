import { readFileSync } from "node:fs";
import path from "node:path";

import { describe, expect, it } from "vitest";

import { encodeText, entryText, readArchive, type ArchiveEntry } from "@/import/archive";
import { writeArchive } from "@/import/archive/write";
import { decodeLatin1 } from "@/import/archive/text";
import { parseOdbPreview } from "@/import/odb/browser/preview";
import { parseOdbPlacementFile } from "@/import/odb/readers/cmpRecords";
import type { PartRecord } from "@/project/libraryRecords";

import { exportOdbFromArchive } from "./odbExport";
import type { OdbExportMode } from "./thermalLayers";
import { fixturePath } from "../../testing/fixtures";

const FIXTURES = fixturePath();

const MATRIX = ["COMP_+_TOP", "COMPONENT", "TOP", "SIGNAL", "SILK_TOP", "SILK_SCREEN", "PLACE_TOP", "COMPONENT"];
const matrixText = () => {
  const blocks: string[] = [];
  for (let i = 0; i < MATRIX.length; i += 2) blocks.push(`LAYER {\n    ROW=${i / 2 + 1}\n    CONTEXT=BOARD\n    TYPE=${MATRIX[i + 1]}\n    NAME=${MATRIX[i]}\n}\n`);
  return blocks.join("\n");
};

// A Latin-1 degree sign, as layout tools write it: the rewrite must hand it back unchanged.
const DEGREE = 0xb0;
const TOP_COMPONENTS = [
  "UNITS=MM",
  "@0 .comp_mount_type",
  "# CMP 0",
  "CMP 0 10.0 5.0 90 N U1 LM317 ;0=1",
  "PRP rjb '99'",
  "PRP Max_Temperature '85\u00b0C'",
  "TOP 0 10 5 90 N 1 0 U1-1",
  "#",
  "# CMP 1",
  "CMP 1 20.0 5.0 0 N R5 R0603 ;0=1",
  "PRP rjc '3'",
  "TOP 0 20 5 0 N 2 0 R5-1",
  "#",
  "",
].join("\n");
const BOT_COMPONENTS = ["UNITS=MM", "CMP 0 1 1 0 M Q2 SOT23 ;0=2", "PRP rjb_note 'kept'", "PRP R_JA '7'", "TOP 0 1 1 0 M 3 0 Q2-1", "#", ""].join("\n");

const latin1 = (text: string) => Uint8Array.from(text, (c) => c.charCodeAt(0));

const LAYERS: [string, Uint8Array][] = [
  ["odb/matrix/matrix", encodeText(matrixText())],
  ["odb/steps/pcb/eda/data", encodeText("# eda\nCMP 0 1 2 0 N U9 LM317\nATT rjb=4\n")],
  ["odb/steps/pcb/layers/comp_+_top/components", latin1(TOP_COMPONENTS)],
  ["odb/steps/pcb/layers/comp_+_top/features", encodeText("")],
  ["odb/steps/pcb/layers/comp_+_top/attrlist", encodeText("")],
  ["odb/steps/pcb/layers/comp_+_bot/components", encodeText(BOT_COMPONENTS)],
  ["odb/steps/pcb/layers/place_top/components", encodeText("CMP 0 0 0 0 N X1 NOPE\n")],
  ["odb/steps/pcb/layers/top/features", encodeText("P 0 0 0 P 0 0\n")],
  ["odb/steps/pcb/layers/silk_top/features", encodeText("P 0 0 0 P 0 0\n")],
  ["odb/steps/pcb/layers/silk_top/components", encodeText("CMP 0 0 0 0 N U1 LM317\n")],
];
const ALL_PATHS = LAYERS.map(([p]) => p);

const LIBRARY = [
  { partNumber: "LM317", packageType: null, rjb: 12.5, rjc: 2 },
  { partNumber: "BC817", packageType: "SOT23", rjb: null, rjc: 40 },
] as PartRecord[];

async function archive(name: string, files: [string, Uint8Array][]) {
  const bytes = await writeArchive(files.map(([p, data]): ArchiveEntry => ({ path: p, data })), name);
  return { name, arrayBuffer: async () => bytes.slice().buffer };
}

async function reread(blob: Blob, name: string) {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  return readArchive({ name, arrayBuffer: async () => bytes.buffer });
}

/**
 * What the step's net references name, as the import reads the components files: each TOP
 * subnet of eda/data ("net: component pin"), and the subnet each toeprint names ("component
 * toeprint -> subnet").
 */
function netReferences(entries: readonly ArchiveEntry[]) {
  const names = new Map<string, string[]>();
  const toeprints: [string, number, number][] = [];
  for (const [letter, layer] of [["T", "comp_+_top"], ["B", "comp_+_bot"]]) {
    const text = entryText(entries.find((e) => e.path.endsWith(`/layers/${layer}/components`))!);
    names.set(letter, parseOdbPlacementFile(text, letter === "T" ? "TOP" : "BOTTOM", "raw").map((r) => r.refDes));
    let component = -1;
    for (const line of text.split("\n")) {
      if (line.startsWith("CMP ")) component++;
      const t = line.split(/\s+/);
      if (t[0] === "TOP") toeprints.push([`${names.get(letter)![component]} ${t[8]}`, Number(t[6]), Number(t[7])]);
    }
  }
  const subnets: string[][] = [];
  const refs: string[] = [];
  let net = "";
  for (const line of entryText(entries.find((e) => e.path.endsWith("/eda/data"))!).split("\n")) {
    const t = line.split(/\s+/);
    if (t[0] === "NET") (net = t[1]), subnets.push([]);
    if (t[0] !== "SNT") continue;
    const target = t[1] === "TOP" ? `${net}: ${names.get(t[2])![Number(t[3])]} ${t[4]}` : `${net}: ${line}`;
    subnets.at(-1)!.push(target);
    if (t[1] === "TOP") refs.push(target);
  }
  return { refs, toeprints: toeprints.map(([toeprint, n, s]) => `${toeprint} -> ${subnets[n]?.[s]}`) };
}

describe("ODB++ re-export of component layers", () => {
  it.each<[OdbExportMode, string, string[]]>([
    ["thermal-layers", "job.tgz", ALL_PATHS.filter((p) => !p.includes("/silk_top/"))],
    ["thermal-minimal", "job.zip", ALL_PATHS],
    ["full", "job.tgz", ALL_PATHS],
  ])("in %s mode rewrites the components files of %s like eda/data", async (exportMode, name, paths) => {
    const asked: string[][] = [];
    const result = await exportOdbFromArchive(await archive(name, LAYERS), {
      exportMode,
      activeRefDes: ["u1", "Q2", "U9", "X1"],
      lookUpParts: async (names) => (asked.push(names), LIBRARY),
    });
    expect(asked).toEqual([["LM317", "R0603", "SOT23", "NOPE", "U9", "U1", "R5", "Q2", "X1"]]);
    // eda/data U9; top U1 (R5 dropped); bottom Q2; place_top X1 (not in the library).
    expect(result).toMatchObject({ cmpCount: 5, keptCmpCount: 4, injectedCount: 3 });
    const entries = await reread(result.blob, name);
    expect(entries.map((e) => e.path)).toEqual(paths);
    const file = (p: string) => entries.find((e) => e.path === `odb/steps/pcb/${p}`)!;
    expect(entryText(file("eda/data"))).toBe("# eda\nCMP 0 1 2 0 N U9 LM317\nATT rjb=12.5\nATT rjc=2\n");
    const top = file("layers/comp_+_top/components").data;
    expect(top).toEqual(
      latin1(
        [
          "UNITS=MM",
          "@0 .comp_mount_type",
          "# CMP 0",
          "CMP 0 10.0 5.0 90 N U1 LM317 ;0=1",
          "PRP rjb '12.5'",
          "PRP rjc '2'",
          "PRP Max_Temperature '85\u00b0C'",
          "TOP 0 10 5 90 N 1 0 U1-1",
          "#",
          "# CMP 1",
        ].join("\n"),
      ),
    );
    expect(top).toContain(DEGREE);
    expect(entryText(file("layers/comp_+_bot/components"))).toBe(
      ["UNITS=MM", "CMP 0 1 1 0 M Q2 SOT23 ;0=2", "PRP rjc '40'", "PRP rjb_note 'kept'", "TOP 0 1 1 0 M 3 0 Q2-1", "#", ""].join("\n"),
    );
    if (exportMode !== "thermal-layers") expect(entryText(file("layers/silk_top/components"))).toBe("CMP 0 0 0 0 N U1 LM317\n");
  });

  it("compares names as the import decoded them and renumbers the net references past removed components", async () => {
    // RÖ1 in Latin-1: not valid UTF-8, so the import named it R\uFFFD1.
    const components = latin1(
      ["CMP 0 0 0 0 N R\u00d61 P ;0=1", "TOP 0 0 0 0 N 0 1 R\u00d61-1", "CMP 0 1 0 0 N R2 P ;0=1", "TOP 0 1 0 0 N 0 0 R2-1", "CMP 0 2 0 0 N R3 P ;0=1", "TOP 0 2 0 0 N 1 0 R3-1", ""].join("\n"),
    );
    const eda = ["NET A", "SNT TOP T 1 0", "FID C 1 0", "SNT TOP T 0 0", "FID C 1 1", "SNT VIA", "NET B", "SNT TOP T 2 0", ""].join("\n");
    const job = await archive("job.tgz", [
      ["odb/steps/pcb/eda/data", encodeText(eda)],
      ["odb/steps/pcb/layers/comp_+_top/components", components],
    ]);
    const result = await exportOdbFromArchive(job, { exportMode: "full", activeRefDes: ["R\uFFFD1", "R3"], lookUpParts: async () => [] });
    expect(result).toMatchObject({ cmpCount: 3, keptCmpCount: 2 });
    const entries = await reread(result.blob, "job.tgz");
    const file = (p: string) => entries.find((e) => e.path === `odb/steps/pcb/${p}`)!;
    expect(file("layers/comp_+_top/components").data).toEqual(
      latin1(["CMP 0 0 0 0 N R\u00d61 P ;0=1", "TOP 0 0 0 0 N 0 0 R\u00d61-1", "CMP 0 2 0 0 N R3 P ;0=1", "TOP 0 2 0 0 N 1 0 R3-1", ""].join("\n")),
    );
    expect(entryText(file("eda/data"))).toBe(["NET A", "SNT TOP T 0 0", "FID C 1 1", "SNT VIA", "NET B", "SNT TOP T 1 0", ""].join("\n"));
  });

  it("keeps every net reference of the fixture on the component it named, three parts left out", async () => {
    const name = "altium-praxis.tgz";
    const bytes = readFileSync(path.join(FIXTURES, "odb", name));
    const file = { name, arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) };
    const before = netReferences(await readArchive(file));
    // Two top parts with net references and the one bottom part: every record after them moves.
    const left = ["CON13", "C45", "P6"];
    const refDes = (await parseOdbPreview(file, { rotationMode: "raw" })).components.map((c) => c.refDes);
    expect(refDes).toEqual(expect.arrayContaining(left));
    const bottom = before.refs.filter((r) => r.includes(": P6 "));
    expect(bottom.length).toBeGreaterThan(0);

    const result = await exportOdbFromArchive(file, {
      exportMode: "thermal-layers",
      activeRefDes: refDes.filter((r) => !left.includes(r)),
      lookUpParts: async () => [],
    });
    expect(result).toMatchObject({ cmpCount: 303, keptCmpCount: 300 });
    const exported = await reread(result.blob, name);
    const after = netReferences(exported);
    const named = (text: string) => left.some((r) => text.includes(`: ${r} `) || text.startsWith(`${r} `));
    expect(after.refs).toEqual(before.refs.filter((r) => !named(r)));
    expect(after.refs.length).toBeLessThan(before.refs.length);
    // Toeprints name their subnets by the new numbers; those of the parts left out, or naming a
    // subnet of one (the fixture has such), have nothing left to name.
    const kept = before.toeprints.filter((t) => !named(t));
    const toeprint = (t: string) => t.split(" -> ")[0];
    const keys = new Set(kept.map(toeprint));
    expect(after.toeprints.filter((t) => keys.has(toeprint(t)))).toEqual(kept);
    const out = new Uint8Array(await result.blob.arrayBuffer());
    expect((await parseOdbPreview({ name, arrayBuffer: async () => out.buffer }, { rotationMode: "raw" })).count).toBe(300);
  });

  it.each(["altium-praxis.tgz", "altium-praxis.zip"])("keeps and fills every component record of %s", async (name) => {
    const bytes = readFileSync(path.join(FIXTURES, "odb", name));
    const file = { name, arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) };
    const source = await readArchive(file);
    const componentsFiles = source.filter((e) => /\/layers\/comp_\+_(top|bot)\/components$/.test(e.path));
    expect(componentsFiles).toHaveLength(2);
    // CMP <pkg> <x> <y> <rot> <mirror> <refdes> <partname>;...: the part name is the eighth word.
    const cmpLines = componentsFiles.flatMap((e) => entryText(e).split("\n").filter((l) => l.startsWith("CMP ")));
    const partName = cmpLines[0].split(/\s+/)[7];
    const matching = cmpLines.filter((l) => l.split(/\s+/)[7] === partName).length;

    const result = await exportOdbFromArchive(file, {
      exportMode: "thermal-layers",
      lookUpParts: async (names) => {
        expect(names).toContain(partName);
        return [{ partNumber: partName, packageType: null, rjb: 7.5, rjc: 1.25 } as PartRecord];
      },
    });
    expect(result).toMatchObject({ cmpCount: 303, keptCmpCount: 303, injectedCount: matching });
    const entries = await reread(result.blob, name);
    const paths = entries.map((e) => e.path);
    for (const layer of ["comp_+_top", "comp_+_bot"]) {
      expect(paths).toContain(`odb/steps/pcb/layers/${layer}/components`);
      expect(paths).toContain(`odb/steps/pcb/layers/${layer}/features`);
    }
    expect(paths.some((p) => /top_overlay|top_paste|top_solder/.test(p))).toBe(false);
    expect(paths).toContain("odb/steps/pcb/layers/top_layer/features");
    for (const original of componentsFiles) {
      const text = decodeLatin1(entries.find((e) => e.path === original.path)!.data);
      const partLines = entryText(original).split("\n").filter((l) => l.startsWith("CMP ") && l.split(/\s+/)[7] === partName);
      expect(text.match(/\nPRP rjb '7\.5'\nPRP rjc '1\.25'\n/g)?.length ?? 0).toBe(partLines.length);
      // Every other byte is the source's, Latin-1 property values included.
      expect(text.replace(/PRP rjb '7\.5'\nPRP rjc '1\.25'\n/g, "")).toBe(decodeLatin1(original.data));
    }
  });
});

describe("control bytes in the component records of the re-packed job", () => {
  // NUL, BEL and ESC in names as a layout tool or a hostile file wrote them; a CR alone ends a
  // line for some readers. A code-page file keeps 0x96 (an en dash there), which is no control.
  const NAMED = "CMP 0 1 1 0 N R\u00001 RES\u0007X ;0=1\nPRP DESCRIPTION 'a\u001b[31mred\rline'\nTOP 0 1 1 0 N 1 0 R\u00001-1\n";
  it.each([
    ["a UTF-8 components file", encodeText(NAMED), "odb/steps/pcb/layers/comp_+_top/components"],
    ["a code-page components file", latin1(`${NAMED}PRP NOTE '1\u00962'\n`), "odb/steps/pcb/layers/comp_+_top/components"],
    ["eda/data", encodeText(`${NAMED.replace(/PRP DESCRIPTION/, "ATT description=")}`), "odb/steps/pcb/eda/data"],
  ])("are written as _ in %s, and the component stays kept by its name as read", async (_label, data, target) => {
    const files: [string, Uint8Array][] = [["odb/matrix/matrix", encodeText(matrixText())], [target, data]];
    const result = await exportOdbFromArchive(await archive("job.tgz", files), {
      exportMode: "thermal-layers",
      activeRefDes: ["R\u00001"],
      lookUpParts: async () => [],
    });
    expect(result).toMatchObject({ cmpCount: 1, keptCmpCount: 1 });
    const written = (await reread(result.blob, "job.tgz")).find((e) => e.path === target)!.data;
    const text = decodeLatin1(written);
    expect([...text].filter((c) => c < " " && c !== "\n" && c !== "\t")).toEqual([]);
    expect(text).toContain("CMP 0 1 1 0 N R_1 RES_X ;0=1\n");
    expect(text).toContain("TOP 0 1 1 0 N 1 0 R_1-1");
    expect(text).toContain("a_[31mred_line");
    if (_label.startsWith("a code-page")) expect(written).toContain(0x96);
  });
});
