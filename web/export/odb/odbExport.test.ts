import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

import { encodeText, entryText, readArchive } from "@/import/archive";
import { writeArchive } from "@/import/archive/write";
import type { PartRecord } from "@/project/libraryRecords";
import { parseOdbStackup } from "@/import/odb/readers/stackup";
import type { Stackup } from "@/project/stackup";

import { HOSTILE_NAMES } from "../hostileNames";

import { parseCmpLine, rewriteEdaData, indexParts } from "./cmpRecords";
import { exportOdbFromArchive, odbExportFileName } from "./odbExport";
import { isThermalLayer } from "./thermalLayers";

const MATRIX = `STEP {
   COL=1
   NAME=PCB
}
LAYER {
   ROW=1
   CONTEXT=BOARD
   TYPE=SIGNAL
   NAME=COMP_SIGNAL
}
LAYER {
   ROW=2
   CONTEXT=BOARD
   TYPE=SOLDER_MASK
   NAME=SMT
}
LAYER {
   ROW=3
   CONTEXT=BOARD
   TYPE=DIELECTRIC
   NAME=core1
}
`;

const EDA = [
  "# header",
  "CMP 0 1.0 2.0 0 N U7 LM317",
  "ATT rjc=99",
  "ATT keep=1",
  "CMP 0 3.0 4.0 0 N R9 R0603",
  "ATT r_ja=5",
  "CMP REFDES=C1 PKG=C0402 0 0",
  "ATT rjb=1",
  "TOP 0 0",
].join("\r\n");

function part(partNumber: string, rjb: number | null, rjc: number | null, packageType: string | null = null): PartRecord {
  return { partNumber, rjb, rjc, packageType } as PartRecord;
}

const LIBRARY = [part("LM317", 12.5, null), part("other", 1e-7, 10000000000, "C0402")];

async function jobArchive(name: string) {
  const files: [string, string][] = [
    ["job/matrix/matrix", MATRIX],
    ["./job/misc/info", "UNITS=MM\n"],
    ["job/fonts/standard", "font"],
    ["job/input/x", "x"],
    ["job\\steps\\pcb\\eda\\data", EDA],
    ["job/steps/pcb/layers/comp_signal/features", "P 0 0 0 P 0 0\n"],
    ["job/steps/pcb/layers/smt/features", "P 0 0 0 P 0 0\n"],
    ["job/steps/pcb/layers/core1/features", "\n"],
    ["job/steps/pcb/netlists/cadnet/netlist", "n"],
    ["job/steps/pcb/profile", "p"],
    ["job/symbols/r10/features", "s"],
  ];
  const bytes = await writeArchive(files.map(([path, text]) => ({ path, data: encodeText(text) })), name);
  return { name, arrayBuffer: async () => bytes.slice().buffer };
}

const STACKUP: Stackup = {
  source: "matrix",
  warnings: [],
  layers: [
    { id: "1", name: "TOP", order: 0, type: "signal", thickness: 0.035, material: "copper" },
    { id: "2", name: "CORE", order: 1, type: "dielectric", dielectricThickness: 1.5, er: 4.5, lossTangent: 0.02 },
  ],
};

describe("ODB++ re-export", () => {
  it.each(["job.zip", "job.tgz"])("re-packs %s with the thermal layers and injected resistances", async (name) => {
    const result = await exportOdbFromArchive(await jobArchive(name), {
      exportMode: "thermal-layers",
      activeRefDes: [" u7 ", "c1", ""],
      stackup: STACKUP,
      lookUpParts: async (names) => {
        expect(names).toEqual(["LM317", "R0603", "C0402", "U7", "R9", "C1"]);
        return LIBRARY;
      },
    });
    expect(result).toMatchObject({ cmpCount: 3, keptCmpCount: 2, injectedCount: 2 });
    expect(result.blob.type).toBe(name.endsWith(".zip") ? "application/zip" : "application/gzip");
    expect(result.filename).toBe(name.endsWith(".zip") ? "job_floefd_odbpp.zip" : "job_floefd_odbpp.tgz");
    const bytes = new Uint8Array(await result.blob.arrayBuffer());
    const entries = await readArchive({ name, arrayBuffer: async () => bytes.buffer });
    expect(entries.map((e) => e.path)).toEqual([
      "job/matrix/matrix",
      "job/misc/info",
      "job/steps/pcb/eda/data",
      "job/steps/pcb/layers/comp_signal/features",
      "job/steps/pcb/layers/core1/features",
      "job/steps/pcb/profile",
      "job/misc/stackup",
    ]);
    const text = (path: string) => entryText(entries.find((e) => e.path === path)!);
    expect(text("job/steps/pcb/eda/data")).toBe(
      ["# header", "CMP 0 1.0 2.0 0 N U7 LM317", "ATT rjb=12.5", "ATT keep=1", "CMP REFDES=C1 PKG=C0402 0 0", "ATT rjb=1e-7", "ATT rjc=10000000000", "TOP 0 0"].join("\n"),
    );
    expect(text("job/misc/stackup")).toBe("# Tobrisk stackup export\nTOP thickness=0.035 material=copper\nCORE thickness=1.5 er=4.5 loss_tangent=0.02\n");
    for (const entry of entries) expect(entry.path.startsWith("/") || entry.path.split("/").includes("..")).toBe(false);
  });

  it("keeps every component without active ones and every entry in full mode, with no stack-up added without layers", async () => {
    const result = await exportOdbFromArchive(await jobArchive("job.tar.gz"), { lookUpParts: async () => [] });
    expect(result).toMatchObject({ cmpCount: 3, keptCmpCount: 3, injectedCount: 0, filename: "job_floefd_odbpp.tar.gz" });
    const bytes = new Uint8Array(await result.blob.arrayBuffer());
    const entries = await readArchive({ name: "x.tgz", arrayBuffer: async () => bytes.buffer });
    expect(entries).toHaveLength(11);
    expect(entries.map((e) => e.path)).toContain("job/steps/pcb/eda/data");
  });

  it("rewrites component files packed by the compress tool (.Z) unpacked and keeps other packed members", async () => {
    const packed = new Uint8Array(readFileSync(path.join(import.meta.dirname, "../../import/odb/__fixtures__/compressed-members.tgz")));
    const result = await exportOdbFromArchive(
      { name: "packed.tgz", arrayBuffer: async () => packed.buffer },
      { lookUpParts: async () => [part("RES_0603", 21, 3)] },
    );
    expect(result).toMatchObject({ cmpCount: 4, injectedCount: 1 });
    const bytes = new Uint8Array(await result.blob.arrayBuffer());
    const entries = await readArchive({ name: "x.tgz", arrayBuffer: async () => bytes.buffer });
    const input = await readArchive({ name: "x.tgz", arrayBuffer: async () => packed.buffer });
    const paths = entries.map((e) => e.path);
    expect(paths).toEqual(expect.arrayContaining(["odb/matrix/matrix", "odb/steps/pcb/eda/data", "odb/steps/pcb/layers/comp_+_top/components", "odb/steps/pcb/profile.Z"]));
    expect(paths.filter((p) => p.endsWith("components.Z") || p.endsWith("data.Z"))).toEqual([]);
    expect(entryText(entries.find((e) => e.path === "odb/steps/pcb/layers/comp_+_top/components")!)).toContain("CMP 0 10 10 0 N R1 RES_0603 ;0=0.5\nPRP rjb '21'\nPRP rjc '3'\n");
    const features = "odb/steps/pcb/layers/top/features.Z";
    expect(entries.find((e) => e.path === features)!.data).toEqual(input.find((e) => e.path === features)!.data);
  });

  it("writes hostile layer names and materials on one stack-up line each, as the import reads them back", async () => {
    // The import's stack-up reader ends a material at a quote, a comma or a semicolon.
    const READ_BACK: Record<string, string> = { "an entity": "R&amp", quotes: "C", "a carriage return": "Q_5", "a line feed": "L_6", "CR LF": "T__7", "U+0001": "X_8" };
    const matrix = HOSTILE_NAMES.map((_, i) => `LAYER {\n ROW=${i + 1}\n CONTEXT=BOARD\n TYPE=SIGNAL\n NAME=S${i}\n}\n`).join("");
    const bytes = await writeArchive([{ path: "job/matrix/matrix", data: encodeText(matrix) }], "job.tgz");
    const stackup: Stackup = {
      source: "user",
      warnings: [],
      layers: HOSTILE_NAMES.map(([, text], i) => ({ id: String(i), name: text, order: i, type: "signal", thickness: (i + 1) / 1000, er: 4, material: text })),
    };
    const result = await exportOdbFromArchive({ name: "job.tgz", arrayBuffer: async () => bytes.slice().buffer }, { stackup, lookUpParts: async () => [] });
    const out = new Uint8Array(await result.blob.arrayBuffer());
    const entries = await readArchive({ name: "job.tgz", arrayBuffer: async () => out.buffer });
    const lines = entryText(entries.find((e) => e.path === "job/misc/stackup")!).split("\n");
    expect(lines).toHaveLength(HOSTILE_NAMES.length + 2);
    expect(lines[1]).toBe("<script>alert(1)</script> thickness=0.001 er=4 material=<script>alert(1)</script>");
    expect(lines[9]).toBe("X_8 thickness=0.009 er=4 material=X_8");
    const layers = parseOdbStackup(entries)!.layers;
    expect(layers.map((l) => [l.thickness, l.er, l.material])).toEqual(
      HOSTILE_NAMES.map(([label, text], i) => [(i + 1) / 1000, 4, READ_BACK[label] ?? text]),
    );
  });

  it("refuses an archive of another kind with the reader's message", async () => {
    await expect(exportOdbFromArchive({ name: "job.rar", arrayBuffer: async () => new ArrayBuffer(0) })).rejects.toThrow(
      "Unsupported archive format: job.rar",
    );
  });

  it.each([
    ["CMP 0 1.0 2.0 0 N U7 LM317", { refDes: "U7", packageName: "LM317" }],
    ["CMP 3 1.0 2.0 0 0 T Q1_PKG Q1", { refDes: "Q1", packageName: "Q1_PKG" }],
    ["cmp U3 a b c d e SOIC8", { refDes: "U3", packageName: "SOIC8" }],
    ['CMP REF = "J 1" PART=conn', { refDes: "J", packageName: "conn" }],
    ["CMP 1 2 3", undefined],
    ["CMPX 1 2 3 4 5 6 7", undefined],
  ])("reads %s", (line, expected) => {
    expect(parseCmpLine(line)).toEqual(expected);
  });

  it("drops the last component block with every line after it", () => {
    const text = "CMP 0 0 0 0 N A1 P\nATT x=1\nCMP 0 0 0 0 N B1 P\nATT y=2\nEND";
    expect(rewriteEdaData(text, new Set(["A1"]), indexParts([])).text).toBe("CMP 0 0 0 0 N A1 P\nATT x=1");
  });

  it.each([
    ["silk_top", false],
    ["sm_bottom", false],
    ["drill", true],
    ["top_mask", false],
    ["masked_signal", false],
    ["l2", false],
    ["TOP", true],
  ])("takes %s as thermal: %s", (name, thermal) => {
    expect(isThermalLayer(name, new Map(), STACKUP)).toBe(thermal);
  });

  it.each([
    ["board.TGZ", "board_floefd_odbpp.tgz"],
    ["board.tar.gz", "board_floefd_odbpp.tar.gz"],
    ["board.zip", "board_floefd_odbpp.zip"],
  ])("names the copy of %s %s", (source, expected) => {
    expect(odbExportFileName(source)).toBe(expected);
  });
});
