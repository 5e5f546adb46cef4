// The import flow on the files a user imports, and its steps, logs and toasts with fake
// native calls.

import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it, vi } from "vitest";

import type { PartRecord } from "@/project/libraryRecords";
import { parseBrevixText, serializeBrevixSnapshot } from "@/project/brevix";
import { normalizePcbProject } from "@/project/normalize";
import type { ImportedBoard, NamedTextFile } from "@/project/store";
import type { PcbProject } from "@/project/types";
import { partRecord } from "@/testing/hostReplies";

import {
  buildIdfProjectFromTexts,
  idfTextFile,
  loadIdfFilePairFromEmnPath,
  pickAndOpenIdfFilePair,
  requestParts,
  resolveEmpPath,
  runIdfImport,
  type IdfFileIo,
  type IdfImportDeps,
  type IdfTextFile,
} from "./importFlow";
import { parseEmn } from "./emn";
import { parseEmpDetailed } from "./emp";
import { collectEmpPartData, emnThicknessText, idfPartKey } from "./project";
import { fixturePath } from "../../testing/fixtures";
import { runBusyNoting } from "@/testing/runBusy";

const fixtures = fixturePath();
const fixtureBytes = (name: string) => new Uint8Array(readFileSync(path.join(fixtures, "idf", name)));
const fixtureText = (name: string) => new TextDecoder().decode(fixtureBytes(name));
const THOU = 0.0254;

describe("the IDF 3.0 sample pair becomes a project in millimetres", () => {
  const { project, outlineCount } = buildIdfProjectFromTexts(fixtureText("idf3-sample.emn"), fixtureText("idf3-sample.emp"));
  const { board, parts, instances } = project;

  it("keeps the header's facts and places all 11 components", () => {
    expect(project.metadata).toEqual({ sourceFormat: "idf", idfVersion: "3.0", units: "THOU" });
    expect(Object.keys(instances)).toEqual(["C1", "C2", "C3", "C4", "C5", "J1", "J2", "U1", "U2", "U3", "U4"]);
    expect(instances.C1).toEqual({
      refDes: "C1",
      partId: "pn-cap::cs13_a",
      x: expect.closeTo(101.6, 9),
      y: expect.closeTo(25.4, 9),
      z: expect.closeTo(2.54, 9),
      rotation: 0,
      side: "TOP",
      placementStatus: "PLACED",
      active: true,
      visible: true,
    });
    expect([instances.U1.placementStatus, instances.J1.placementStatus, instances.C3.side]).toEqual(["ECAD", "MCAD", "BOTTOM"]);
  });

  it("has a 62 thou board with its cut-out, holes and stack-up in millimetres", () => {
    expect(board.thicknessMm).toBeCloseTo(1.5748, 12);
    expect(board.stackup?.totalThickness).toBeCloseTo(1.5748, 9);
    expect(board.stats?.width).toBeCloseTo(5300 * THOU, 9);
    expect(board.stats?.height).toBeCloseTo(5900 * THOU, 9);
    expect(board.outlineLoops).toHaveLength(2);
    const [cutStart, cutCircle] = board.outlineLoops[1];
    expect([cutStart.x, cutStart.y, cutCircle.x, cutCircle.angle]).toEqual([
      expect.closeTo(2650 * THOU, 9),
      expect.closeTo(2350 * THOU, 9),
      expect.closeTo(3000 * THOU, 9),
      360,
    ]);
    expect(board.drilledHoles).toHaveLength(91);
    expect(board.drilledHoles.at(-2)).toEqual({
      dia: expect.closeTo(93 * THOU, 9),
      x: 0,
      y: expect.closeTo(4800 * THOU, 9),
      plating: "NPTH",
      assoc: "BOARD",
      type: "TOOL",
      owner: "MCAD",
    });
  });

  // The route keep-out (a circle on ALL layers), then the two place keep-outs, each its own
  // region: a circle with nothing allowed on either side, and an eight-point polygon on top.
  const sampleKeepouts = [
    {
      kind: "routeKeepout",
      owner: "ECAD",
      layer: "ALL",
      lines: ["0 67.310000 59.690000 0.000000", "0 78.740000 59.690000 360.000000"],
    },
    {
      kind: "placeKeepout",
      owner: "MCAD",
      side: "BOTH",
      heightMm: 0,
      lines: ["0 67.310000 59.690000 0.000000", "0 78.740000 59.690000 360.000000"],
    },
    {
      kind: "placeKeepout",
      owner: "MCAD",
      side: "TOP",
      heightMm: expect.closeTo(300 * THOU, 9),
      lines: [
        "0 93.980000 127.000000 0.000000",
        "0 93.980000 109.220000 0.000000",
        "0 101.600000 109.220000 0.000000",
        "0 101.600000 93.980000 0.000000",
        "0 127.000000 93.980000 0.000000",
        "0 127.000000 121.920000 0.000000",
        // The closing point that repeats the first is not kept: writers close the loop.
        "0 121.920000 127.000000 0.000000",
      ],
    },
  ];

  it("keeps each keep-out as its own region, with its owner, side, height or layer, in millimetres", () => {
    expect(board.sections).toEqual(sampleKeepouts);
  });

  it.each([
    ["a place keep-out without a height", ".PLACE_KEEPOUT", "BOTTOM", { side: "BOTTOM" }],
    ["a place region with a quoted group", ".PLACE_REGION ECAD", 'TOP "power group"', { side: "TOP", group: "power group" }],
    ["a route outline, which is never kept", ".ROUTE_OUTLINE", "TOP", null],
    ["a via keep-out, which has no record 2", ".VIA_KEEPOUT", null, {}],
    ["a route keep-out on inner layers", ".ROUTE_KEEPOUT", "INNER", { layer: "INNER" }],
  ])("reads record 2 of %s", (_name, directive, record2, fields) => {
    const end = `.END_${directive.slice(1).split(" ")[0]}`;
    const body = [...(record2 === null ? [] : [record2]), "0 0 0 0", "0 10 0 0", "0 0 10 0"];
    const emn = ['.HEADER', 'BOARD_FILE 3.0 "t" 2026/01/01.00:00:00 1', '"b" MM', ".END_HEADER", directive, ...body, end].join("\n");
    const sections = buildIdfProjectFromTexts(emn, null).project.board.sections ?? [];
    if (fields === null) expect(sections).toEqual([]);
    else expect(sections).toEqual([expect.objectContaining({ ...fields, lines: expect.arrayContaining(["0 10.000000 0.000000 0.000000"]) })]);
    if (fields !== null) expect(Object.keys(sections[0]).sort()).toEqual(["kind", "lines", "owner", ...Object.keys(fields)].sort());
  });

  it("keeps the regions through a save and a reopen of the project file", () => {
    const reopened = normalizePcbProject(parseBrevixText(serializeBrevixSnapshot(project)).project);
    expect(reopened.board.sections).toEqual(sampleKeepouts);
  });

  it("gives each part its library outline, size and height in millimetres and 1 mm interface material", () => {
    const cap = parts[idfPartKey("pn-cap", "cs13_a")];
    expect(cap.partNumber).toBe("pn-cap");
    expect(cap.packageType).toBe("cs13_a");
    expect(cap.materialName).toBe("Typical Plastic Package");
    expect(cap.lengthMm).toBeCloseTo(810 * THOU, 9);
    expect(cap.widthMm).toBeCloseTo(160 * THOU, 9);
    expect(cap.heightMm).toBeCloseTo(150 * THOU, 9);
    expect(cap.geometry?.[0][0]).toMatchObject({ x: expect.closeTo(-55 * THOU, 9), y: expect.closeTo(55 * THOU, 9) });
    expect(cap.thermal.tim.thicknessMm).toBe(1);
    expect(Object.values(parts).every((p) => (p.geometry?.length ?? 0) > 0)).toBe(true);
    expect(outlineCount).toBe(Object.keys(parts).length);
  });

  it("sets the thickness text to the board file's thickness in millimetres", () => {
    expect(emnThicknessText(fixtureText("idf3-sample.emn"))).toBe(String(62 * THOU));
    expect(emnThicknessText(fixtureText("bench10k.emn"))).toBe("1.6");
  });
});

describe("files that quote every string", () => {
  const emn = [
    ".HEADER",
    'BOARD_FILE 3.0 "Tool" 2026/01/01.00:00:00 1',
    '"quoted board" MM',
    ".END_HEADER",
    ".BOARD_OUTLINE ECAD",
    "1.6",
    "0 0 0 0",
    "0 50 0 0",
    "0 50 40 0",
    "0 0 40 0",
    ".END_BOARD_OUTLINE",
    ".PLACEMENT",
    '"SOT23" "BC847" "Q1"',
    "10 20 0 90 TOP PLACED",
    '"SOT23" "BC847" "Q2"',
    "30 20 0 0 BOTTOM PLACED",
    '"0603" "R-10K" "Q1"',
    "15 25 0 0 TOP UNPLACED",
    ".END_PLACEMENT",
  ].join("\n");
  const emp = [".ELECTRICAL", '"SOT23" "BC847" MM 1.1', "0 -1.5 -0.7 0", "0 1.5 -0.7 0", "0 1.5 0.7 0", ".END_ELECTRICAL"].join("\n");

  it("read as millimetres, keyed by part number and package, a repeated designator replacing in place", () => {
    const { project, outlineCount } = buildIdfProjectFromTexts(emn, emp);
    expect(project.metadata.units).toBe("MM");
    expect(project.board.thicknessMm).toBe(1.6);
    expect(Object.keys(project.instances)).toEqual(["Q1", "Q2"]);
    expect(project.instances.Q1).toMatchObject({ partId: "R-10K::0603", x: 15, placementStatus: "UNPLACED" });
    expect(Object.keys(project.parts)).toEqual(["BC847::SOT23", "R-10K::0603"]);
    expect(project.parts["BC847::SOT23"]).toMatchObject({ lengthMm: 3, widthMm: expect.closeTo(1.4, 12), heightMm: 1.1 });
    expect(project.parts["R-10K::0603"].geometry).toBeUndefined();
    expect(outlineCount).toBe(1);
  });
});

describe("values that overflow on the way to millimetres", () => {
  const board = (unit: string, outline: string[], placement: string) =>
    [".HEADER", "BOARD_FILE 3.0 Tool 2026/01/01.00:00:00 1", `B ${unit}`, ".END_HEADER", ".BOARD_OUTLINE", "1.6", ...outline,
      ".END_BOARD_OUTLINE", ".PLACEMENT", "SOT23 BC847 Q1", placement, ".END_PLACEMENT"].join("\n");
  const square = ["0 0 0 0", "0 50 0 0", "0 50 40 0", "0 0 40 0"];
  const library = (points: string[]) => [".ELECTRICAL", "SOT23 BC847 MM 1.1", ...points, ".END_ELECTRICAL"].join("\n");

  // A kilometre from the origin is past any board; the record goes, with its error, and the rest imports.
  it.each([
    ["a position scaled from inches", board("INCH", square, "1e307 0 0 0 TOP PLACED"), 0, 4],
    ["a position at the largest double", board("MM", square, "1.7e308 0 0 0 TOP PLACED"), 0, 4],
    ["outline points spanning past any double", board("MM", ["0 -1e308 0 0", "0 1e308 0 0", "0 0 40 0", "0 0 0 0"], "10 20 0 0 TOP PLACED"), 1, 2],
  ])("drop %s with an error and import the rest", (_, emn, instances, outlinePoints) => {
    const { project, errorCount } = buildIdfProjectFromTexts(emn, null);
    expect(Object.keys(project.instances)).toHaveLength(instances);
    expect(project.board.outlineLoops.flat()).toHaveLength(outlinePoints);
    expect(errorCount).toBeGreaterThan(0);
    expect(parseEmn(emn).diagnostics).toContainEqual(expect.objectContaining({ level: "error", code: "VALUE_OUT_OF_RANGE" }));
  });

  it.each([
    ["a part outline spanning past any double", ["0 -1e308 0 0", "0 1e308 0 0", "0 0 1 0", "0 1 1 0"], "1.1", 2, 1.1, [3, 4]],
    ["a part outline point 2 km out in thou", ["0 0 0 0", "0 80000000 0 0", "0 10 20 0", "0 0 20 0"], "1.1", 3, 1.1 * THOU, [4]],
    ["a part height past a kilometre", ["0 0 0 0", "0 1 0 0", "0 1 1 0"], "1e7", 3, undefined, [2]],
  ])("drop %s in the library file with an error and import the rest", (_, points, height, kept, heightMm, errorLines) => {
    const unit = points[1].includes("80000000") ? "THOU" : "MM";
    const emp = [".ELECTRICAL", `SOT23 BC847 ${unit} ${height}`, ...points, ".END_ELECTRICAL"].join("\n");
    const { project, errorCount } = buildIdfProjectFromTexts(board("MM", square, "10 20 0 0 TOP PLACED"), emp);
    const part = project.parts["BC847::SOT23"];
    expect(part.geometry?.flat()).toHaveLength(kept);
    if (heightMm === undefined) expect(part.heightMm).toBeUndefined();
    else expect(part.heightMm).toBeCloseTo(heightMm, 12);
    expect(errorCount).toBe(errorLines.length);
    expect(parseEmpDetailed(emp).diagnostics).toEqual(
      errorLines.map((lineNumber) => expect.objectContaining({ level: "error", code: "VALUE_OUT_OF_RANGE", lineNumber })),
    );
  });
});

describe("seeded mutations of two fixture pairs", () => {
  // Lines dropped, repeated or cut, and numbers swapped for ones no reader should trust. Each
  // mutated pair either fails the import with its own message or gives a project that saves and
  // opens again.
  const NUMBERS = ["NaN", "-Infinity", "1e308", "-1e308", "1e400", `1${"0".repeat(308)}`, "-0", "0x10", "", "1e-400", "9".repeat(40)];
  let seed = 0x2545f491;
  const random = (n: number) => {
    seed ^= seed << 13;
    seed ^= seed >>> 17;
    seed ^= seed << 5;
    return (seed >>> 0) % n;
  };
  const mutate = (text: string) => {
    const lines = text.split("\n");
    for (let k = 1 + random(3); k > 0; k--) {
      const i = random(lines.length);
      const op = random(5);
      if (op === 0) lines.splice(i, 1);
      else if (op === 1) lines.splice(i, 0, lines[random(lines.length)]);
      else if (op === 2) lines[i] = lines[i].slice(0, random(lines[i].length + 1));
      else lines[i] = lines[i].replace(/-?\d+(?:\.\d+)?/g, (m) => (random(3) === 0 ? NUMBERS[random(NUMBERS.length)] : m));
    }
    // In inches a number near the largest double overflows once scaled.
    return random(3) === 0 ? lines.join("\n").replace(/\b(?:THOU|MM)\b/g, "INCH") : lines.join("\n");
  };

  it("never gives a project that cannot be saved", () => {
    const local = (name: string) => readFileSync(path.join(import.meta.dirname, "__fixtures__", name), "utf8");
    const pairs = [
      [fixtureText("idf3-sample.emn"), fixtureText("idf3-sample.emp")],
      [local("kicad-mm.emn"), local("kicad-mm.emp")],
    ];
    for (let n = 0; n < 400; n++) {
      const [emn, emp] = pairs[n % 2];
      const pair = random(3) === 0 ? [emn, mutate(emp)] : [mutate(emn), random(2) === 0 ? emp : mutate(emp)];
      let project: PcbProject;
      try {
        project = buildIdfProjectFromTexts(pair[0], pair[1]).project;
      } catch (e) {
        expect(String(e)).toMatch(/^Error: The IDF files hold a value that is not a finite number in millimetres/);
        expect(e).toMatchObject({ code: "VALUE_NOT_FINITE" });
        continue;
      }
      expect(parseBrevixText(serializeBrevixSnapshot(normalizePcbProject(project))).project).toBeDefined();
    }
  });
});

describe("a library file's part data", () => {
  it("reads only the wanted outlines into points and counts every part id with an outline", () => {
    const text = fixtureText("bench10k.emp");
    const all = collectEmpPartData(text);
    const wanted = new Set([...all.outlines.keys()].filter((_, i) => i % 7 === 0));
    const some = collectEmpPartData(text, (key) => wanted.has(key));
    expect([...some.outlines.keys()]).toEqual([...wanted]);
    expect([...some.outlines]).toEqual([...all.outlines].filter(([key]) => wanted.has(key)));
    expect(some.heights).toEqual(all.heights);
    expect([some.outlineCount, all.outlineCount]).toEqual([all.outlines.size, all.outlines.size]);
  });
});

describe("the 10,000-placement pair", () => {
  it("builds every instance and its part", () => {
    const { project } = buildIdfProjectFromTexts(fixtureText("bench10k.emn"), fixtureText("bench10k.emp"));
    const instances = Object.values(project.instances);
    expect(instances).toHaveLength(10_000);
    expect(instances.every((i) => Object.hasOwn(project.parts, i.partId))).toBe(true);
    expect(project.board.drilledHoles).toHaveLength(200);
  });
});

describe("finding the library file beside the board file", () => {
  it.each([
    ["C:\\boards\\main.EMN", ["C:\\boards\\main.emp"], "C:\\boards\\main.emp", true],
    ["/boards/main.EMN", ["/boards/main.EMP"], "/boards/main.EMP", true],
    ["/boards/main.emn", ["/boards/main.EMP"], "/boards/main.EMP", true],
    ["/boards/main.Emn", ["/boards/main.Emp"], "/boards/main.Emp", true],
    ["/boards/main.EMN", ["/boards/main.emp", "/boards/main.EMP"], "/boards/main.emp", true],
    ["/boards/main.EMN", [], "/boards/main.emp", false],
    ["board.txt", ["board.txt.emp"], "board.txt.emp", true],
    ["/boards/main.emn", ["/boards/other.emp"], "/boards/main.emp", false],
  ])("%s beside %j", async (emnPath, existing, empPath, empFound) => {
    const exists = async (p: string) => existing.includes(p);
    expect(await resolveEmpPath(emnPath, exists)).toEqual({ empPath, empFound });
  });
});

describe("reading the pair", () => {
  const files = new Map<string, Uint8Array>([
    ["/in/board.emn", new Uint8Array([0x42, 0xb0, 0x43])],
    ["/in/board.emp", new TextEncoder().encode("library")],
  ]);
  const io: IdfFileIo = {
    readBytes: async (p) => {
      const bytes = files.get(p);
      if (bytes === undefined) throw "No such file or directory (os error 2)";
      return bytes;
    },
    pathExists: async (p) => files.has(p),
  };

  it("decodes a stray byte as a replacement character and reads the library file beside it", async () => {
    const pair = await loadIdfFilePairFromEmnPath("/in/board.emn", io);
    expect([pair.emnFile.name, await pair.emnFile.text(), pair.empFile?.name, pair.empFile?.content, pair.empFound]).toEqual([
      "board.emn",
      "B\uFFFDC",
      "board.emp",
      "library",
      true,
    ]);
  });

  it.each([
    ["the usual name missing, another found", ["/in/b.emn", "/in/b.EMP"], "", "b.EMP", true],
    ["no library file", ["/in/b.emn"], "", undefined, false],
    ["the library file there but unreadable", ["/in/b.emn", "/in/b.emp"], "/in/b.emp", "Permission denied (os error 13)", true],
  ])("%s", async (_, existing, unreadable, expected, empFound) => {
    const reads: string[] = [];
    const pairIo: IdfFileIo = {
      readBytes: async (p) => {
        reads.push(p);
        if (p === unreadable) throw "Permission denied (os error 13)";
        if (!existing.includes(p)) throw "No such file or directory (os error 2)";
        return new TextEncoder().encode(p);
      },
      pathExists: async (p) => existing.includes(p),
    };
    const loading = loadIdfFilePairFromEmnPath("/in/b.emn", pairIo);
    if (unreadable) return expect(loading).rejects.toBe(expected);
    const pair = await loading;
    expect([pair.empFile?.name, pair.empFound]).toEqual([expected, empFound]);
    // The usual name's read, made at once, is the only one of a file that is not there.
    expect(reads.filter((p) => !existing.includes(p))).toEqual(["/in/b.emp"]);
  });

  it("fails with the read's error text", async () => {
    await expect(loadIdfFilePairFromEmnPath("/in/missing.emn", io)).rejects.toBe("No such file or directory (os error 2)");
  });

  // The limit is 128 MiB: 134,217,728 bytes.
  it.each([
    ["a board file past the limit", { "/in/board.emn": 134_217_729 }, /^board\.emn is 128 MB \(134,217,729 bytes\), more than the 128 MB an IDF file may have; it was not read\.$/],
    ["a library file past the limit", { "/in/board.emp": 2 ** 31 }, /^board\.emp is 2,048 MB \(2,147,483,648 bytes\), more than the 128 MB an IDF file may have; it was not read\.$/],
    ["files at the limit", { "/in/board.emn": 134_217_728, "/in/board.emp": 134_217_728 }, null],
  ])("refuses %s before reading it", async (_name, sizes: Record<string, number>, refused) => {
    const reads: string[] = [];
    const sized: IdfFileIo = {
      ...io,
      readBytes: (p) => (reads.push(p), io.readBytes(p)),
      fileSize: async (p) => sizes[p] ?? files.get(p)?.length ?? Promise.reject("No such file or directory (os error 2)"),
    };
    const loading = loadIdfFilePairFromEmnPath("/in/board.emn", sized);
    if (refused === null) {
      expect((await loading).empFound).toBe(true);
      return expect(reads.sort()).toEqual(["/in/board.emn", "/in/board.emp"]);
    }
    await expect(loading).rejects.toThrow(refused);
    const tooLarge = Object.keys(sizes)[0];
    expect(reads).not.toContain(tooLarge);
  });

  it("looks for and reads the library file while the board file is read, and reports the board file's failure first", async () => {
    const asked: string[] = [];
    let failBoard: (e: unknown) => void = () => {};
    const slow: IdfFileIo = {
      readBytes: (p) => {
        asked.push(`read ${p}`);
        return p.endsWith(".emn") ? new Promise((_, reject) => (failBoard = reject)) : io.readBytes(p);
      },
      pathExists: async (p) => {
        asked.push(`exists ${p}`);
        throw "Permission denied (os error 13)";
      },
    };
    const loading = loadIdfFilePairFromEmnPath("/in/board.emn", slow);
    await new Promise((r) => setTimeout(r, 0));
    expect(asked).toEqual(["exists /in/board.emp", "read /in/board.emn", "read /in/board.emp"]);
    failBoard("No such file or directory (os error 2)");
    await expect(loading).rejects.toBe("No such file or directory (os error 2)");
  });
});

const library: PartRecord[] = [
  partRecord({ id: 1, partNumber: "PN-CAP", description: "100 nF", power: 0.05, rjb: 12, materialName: "Ceramic", createdAt: "", updatedAt: "" }),
];

function fakeDeps(overrides: Partial<IdfImportDeps> = {}) {
  const logs: [string, string | undefined][] = [];
  const progress: number[] = [];
  const stored: {
    project?: PcbProject | null;
    processing: boolean[];
    importedFileName?: string | null;
    libraryCount?: number | null;
    files?: ImportedBoard["files"];
  } = {
    processing: [],
  };
  const toasts: string[] = [];
  const store = {
    runBusy: runBusyNoting((v) => void stored.processing.push(v)),
    setProgress: (v: number) => void progress.push(v),
    setLibraryCount: (n: number | null) => void (stored.libraryCount = n),
    loadImportedBoard: ({ project, fileName, files }: ImportedBoard) => void Object.assign(stored, { project, importedFileName: fileName, files }),
  };
  const deps: IdfImportDeps = {
    store: { getState: () => store },
    clearDiagnosticsDialogData: vi.fn(),
    resetProjectLifecycleState: vi.fn(async () => {}),
    addLog: (m, l) => logs.push([m, l]),
    getParts: async () => library,
    notify: {
      error: (t, d) => toasts.push(`error ${t}: ${d}`),
      warning: (t, d) => toasts.push(`warning ${t}: ${d}`),
    },
    ...overrides,
  };
  return { deps, logs, progress, stored, toasts };
}

const sampleEmn = () => idfTextFile("idf3-sample.emn", fixtureText("idf3-sample.emn"));
const sampleEmp = () => idfTextFile("idf3-sample.emp", fixtureText("idf3-sample.emp"));

describe("running the import", () => {
  it("reports each step, matches the library and stores the project", async () => {
    const { deps, logs, progress, stored } = fakeDeps();
    const emn = sampleEmn();
    await runIdfImport(emn, sampleEmp(), deps);
    expect(logs).toEqual([
      ["Starting process...", "info"],
      ["Parsing IDF files...", "info"],
      ["Matching components against thermal library...", "info"],
      ["Library match: 1/11 matched; active by PN: 1", "success"],
      ["IDF Parsed: Found 11 components", "success"],
      ["Part geometry loaded from EMP for 5 parts", "success"],
      ["Processing complete! You can now review components and export FloTHERM/FloEFD data.", "success"],
    ]);
    expect(progress).toEqual([0, 10, 30, 50, 60, 100]);
    expect(stored.processing).toEqual([true, false]);
    expect(stored.files?.emnFile).toBe(emn);
    expect(deps.clearDiagnosticsDialogData).toHaveBeenCalledOnce();
    expect(deps.resetProjectLifecycleState).toHaveBeenCalledOnce();
    expect(stored.importedFileName).toBe("idf3-sample.emn");
    expect(stored.libraryCount).toBe(1);
    const project = stored.project!;
    expect(project.metadata.sourceFileName).toBe("idf3-sample.emn");
    expect(project.instances.C1).toMatchObject({ active: true, powerDissipationW: 0.05 });
    expect(project.instances.C2.active).toBe(false);
    expect(project.parts["pn-cap::cs13_a"]).toMatchObject({
      description: "100 nF",
      rjbKPerW: 12,
      materialName: "Ceramic",
      match: { status: "matched", source: "partNumber", matchedRecordId: "PN-CAP" },
    });
  });

  it("stores the project unmatched when the library cannot be reached, and says so without a library file", async () => {
    const { deps, logs, stored } = fakeDeps({ getParts: async () => Promise.reject("database is locked") });
    await runIdfImport(sampleEmn(), null, deps);
    expect(logs.map(([m]) => m)).toContain("Error connecting to database — thermal matching skipped");
    expect(logs).toContainEqual(["No EMP file found. 3D geometry will be missing.", "info"]);
    expect(stored.libraryCount).toBeUndefined();
    expect(Object.keys(stored.project!.instances)).toHaveLength(11);
    expect(stored.project!.parts["pn-cap::cs13_a"].match).toBeUndefined();
  });

  it("parses files read whole before any wait or store change, and shows the progress only while the library is awaited", async () => {
    const { deps, logs, progress, stored } = fakeDeps({ getParts: () => new Promise(() => {}) });
    const neverAnswers = () => new Promise<string>(() => {});
    const reads: string[] = [];
    const atHand = (file: IdfTextFile) => ({
      name: file.name,
      text: neverAnswers,
      get content() {
        reads.push(file.name);
        return file.content;
      },
    });
    void runIdfImport(atHand(sampleEmn()), atHand(sampleEmp()), deps);
    expect(reads).toEqual(["idf3-sample.emn", "idf3-sample.emp"]);
    expect(stored.files).toBeUndefined();
    await new Promise((resolve) => setTimeout(resolve, 5));
    // The library has not answered: the page shows the import waiting for it.
    expect(logs.at(-1)).toEqual(["Matching components against thermal library...", "info"]);
    expect(progress).toEqual([0, 10, 30]);
    expect(stored.project).toBeUndefined();
  });

  it.each([
    ["answered", async () => [] as PartRecord[], "Library match: 0/11 matched; active by PN: 0"],
    ["failed", async () => Promise.reject("database is locked"), "Error connecting to database — thermal matching skipped"],
  ])("takes a library answer already %s without a wait, so the import is stored in one task", async (_, getParts, logLine) => {
    const { deps, logs, stored } = fakeDeps({ getParts });
    const partsRead = requestParts(deps);
    await new Promise((resolve) => setTimeout(resolve, 0));
    void runIdfImport(sampleEmn(), sampleEmp(), deps, partsRead);
    expect(Object.keys(stored.project!.instances)).toHaveLength(11);
    expect(logs.map(([m]) => m)).toContain(logLine);
    // The busy job settles in this task too, once its promise's callbacks have run.
    for (let i = 0; i < 5; i++) await Promise.resolve();
    expect(stored.processing).toEqual([true, false]);
  });

  it("asks the library only for the board's match keys once the board is built, never for all of it", async () => {
    const asked: string[][] = [];
    const getParts = vi.fn(async () => library);
    const { deps, logs, stored } = fakeDeps({
      getParts,
      matchParts: async (keys) => (asked.push(keys), { libraryCount: 1_000_000, parts: library.filter((p) => keys.includes(p.partNumber.toLowerCase())) }),
    });
    await runIdfImport(sampleEmn(), sampleEmp(), deps);
    expect(getParts).not.toHaveBeenCalled();
    expect(asked).toHaveLength(1);
    expect(asked[0]).toContain("pn-cap");
    expect(new Set(asked[0]).size).toBe(asked[0].length);
    expect(asked[0].every((k) => k === k.toLowerCase() && k.trim() === k && k !== "")).toBe(true);
    expect(stored.libraryCount).toBe(1_000_000);
    expect(logs).toContainEqual(["Library match: 1/11 matched; active by PN: 1", "success"]);
    expect(stored.project!.instances.C1).toMatchObject({ active: true, powerDissipationW: 0.05 });
  });

  it("logs a failure and always ends processing", async () => {
    const { deps, logs, stored } = fakeDeps();
    const broken: NamedTextFile = { name: "broken.emn", text: () => Promise.reject(new Error("gone")) };
    await runIdfImport(broken, null, deps);
    expect(logs.at(-1)).toEqual(["Processing Error: gone", "error"]);
    expect(stored.project).toBeUndefined();
    expect(stored.processing).toEqual([true, false]);
  });
});

describe("starting the import from the menu", () => {
  const sampleIo = (existing: string[]): IdfFileIo => ({
    readBytes: async (p) => {
      if (!existing.includes(p)) throw "No such file or directory (os error 2)";
      return fixtureBytes(p.endsWith(".emn") || p.endsWith(".txt") ? "idf3-sample.emn" : "idf3-sample.emp");
    },
    pathExists: async (p) => existing.includes(p),
  });

  it.each([
    ["a cancelled dialog does nothing", null, [], [], false],
    ["an unreadable board file", "/in/a.emn", [], ["error Failed to load EMN file: No such file or directory (os error 2)"], false],
    ["a file that is no board file", "/in/a.txt", ["/in/a.txt"], ["error Invalid file: Please select an .emn board file."], false],
    ["a missing library file", "/in/a.emn", ["/in/a.emn"], ["warning EMP file not found: a.emp — 3D geometry will be missing."], true],
    ["a complete pair", "/in/a.emn", ["/in/a.emn", "/in/a.emp"], [], true],
  ])("%s", async (_, picked, existing, expectedToasts, imported) => {
    const { deps, toasts, stored } = fakeDeps();
    await pickAndOpenIdfFilePair(async () => picked, sampleIo(existing), deps);
    expect(toasts).toEqual(expectedToasts);
    expect(stored.importedFileName !== undefined).toBe(imported);
  });

  it("asks the library only once both files are in, and before the parse", async () => {
    const events: string[] = [];
    const io = sampleIo(["/in/a.emn", "/in/a.emp"]);
    const { deps } = fakeDeps({
      getParts: async () => (events.push("parts asked"), library),
      addLog: (m) => void (m === "Parsing IDF files..." && events.push("parse")),
    });
    const readBytes = io.readBytes;
    io.readBytes = async (p) => {
      const bytes = await readBytes(p);
      events.push(`read ${p}`);
      return bytes;
    };
    await pickAndOpenIdfFilePair(async () => "/in/a.emn", io, deps);
    expect(events).toEqual(["read /in/a.emn", "read /in/a.emp", "parts asked", "parse"]);
  });

  it("takes the library's parts asked before the dialog, and asks no more", async () => {
    const getParts = vi.fn(async () => library);
    const { deps, logs } = fakeDeps({ getParts });
    await pickAndOpenIdfFilePair(async () => "/in/a.emn", sampleIo(["/in/a.emn", "/in/a.emp"]), deps, Promise.resolve(library));
    expect(getParts).not.toHaveBeenCalled();
    expect(logs).toContainEqual(["Library match: 1/11 matched; active by PN: 1", "success"]);
  });
});

describe("a file that is not an IDF board", () => {
  const outline = [".BOARD_OUTLINE", "1.6", "0 0 0 0", "0 50 0 0", "0 50 40 0", "0 0 0 0", ".END_BOARD_OUTLINE"];
  const placement = [".PLACEMENT", "SOT23 BC847 Q1", "10 20 0 0 TOP PLACED", ".END_PLACEMENT"];

  it.each([
    ["a line of text", "hello world\n"],
    ["an empty file", ""],
    ["a panel file's header alone", [".HEADER", "PANEL_FILE 3.0 Tool 2026/01/01.00:00:00 1", "P MM", ".END_HEADER"].join("\n")],
    ["sections no board file has", [".NOTES", "a note", ".END_NOTES"].join("\n")],
  ])("is refused when it is %s, naming the file and what it lacks, and nothing changes", async (_name, text) => {
    expect(() => buildIdfProjectFromTexts(text, null, "broken.emn")).toThrow(
      "broken.emn is not an IDF board file: it has no .HEADER section naming BOARD_FILE and no board outline or placement; nothing was imported.",
    );
    expect(() => buildIdfProjectFromTexts(text, null, "broken.emn")).toThrow(expect.objectContaining({ code: "NOT_AN_IDF_BOARD" }));
    const { deps, logs, stored, toasts } = fakeDeps();
    await runIdfImport(idfTextFile("broken.emn", text), null, deps);
    expect(toasts).toEqual([
      "error IDF import failed: broken.emn is not an IDF board file: it has no .HEADER section naming BOARD_FILE and no board outline or placement; nothing was imported.",
    ]);
    expect(logs.at(-1)?.[0]).toMatch(/^Processing Error: broken\.emn is not an IDF board file/);
    expect(stored.project).toBeUndefined();
    expect(stored.importedFileName).toBeUndefined();
    expect(stored.files).toBeUndefined();
    expect(deps.clearDiagnosticsDialogData).not.toHaveBeenCalled();
    expect(deps.resetProjectLifecycleState).not.toHaveBeenCalled();
    expect(stored.processing).toEqual([true, false]);
  });

  it("names the file in the toast of any other failure, even one whose text holds the file's name", async () => {
    // A file named "read": the failure's text holds the name by chance, and does not name the file.
    const file = { name: "read", text: () => Promise.reject(new Error("The file could not be read.")) };
    const { deps, toasts } = fakeDeps();
    await runIdfImport(file, null, deps);
    expect(toasts).toEqual(["error IDF import failed: read: The file could not be read."]);
  });

  it.each([
    ["a board file header and nothing else", [".HEADER", "BOARD_FILE 3.0 Tool 2026/01/01.00:00:00 1", "B MM", ".END_HEADER"], 0],
    ["an outline without a header", outline, 0],
    ["a placement without a header", placement, 1],
    ["an odd header with an outline", [".HEADER", "PANEL_FILE 3.0 Tool", ".END_HEADER", ...outline], 0],
  ])("imports %s, as a real board file with an odd header", (_name, lines, instances) => {
    const { project } = buildIdfProjectFromTexts(lines.join("\n"), null, "odd.emn");
    expect(Object.keys(project.instances)).toHaveLength(instances);
  });
});

describe("values and words the readers cannot read", () => {
  const board = (unit: string, thickness: string, location: string) =>
    [".HEADER", "BOARD_FILE 3.0 Tool 2026/01/01.00:00:00 1", `B ${unit}`, ".END_HEADER", ".BOARD_OUTLINE", thickness, "0 0 0 0", "0 50 0 0",
      "0 50 40 0", "0 0 0 0", ".END_BOARD_OUTLINE", ".PLACEMENT", "SOT23 BC847 Q1", location, "SOT23 BC847 Q2", "5 5 0 0 TOP PLACED", ".END_PLACEMENT"].join("\n");

  it.each([
    ["a NaN position", board("MM", "1.6", "NaN 20 0 0 TOP PLACED"), ["Q2"], 1.6, [["error", "PLACEMENT_COORDINATE_INVALID", 14]]],
    ["an Infinity position", board("MM", "1.6", "10 -Infinity 0 0 TOP PLACED"), ["Q2"], 1.6, [["error", "PLACEMENT_COORDINATE_INVALID", 14]]],
    ["a NaN thickness", board("MM", "NaN", "10 20 0 0 TOP PLACED"), ["Q1", "Q2"], 1.6, [["error", "BOARD_THICKNESS_INVALID", 6]]],
    ["a thickness past a kilometre", board("THOU", "1e10", "10 20 0 0 TOP PLACED"), ["Q1", "Q2"], 1.6, [["error", "VALUE_OUT_OF_RANGE", 6]]],
    ["an unknown unit word", board("FURLONG", "2", "10 20 0 0 TOP PLACED"), ["Q1", "Q2"], 2, [["warning", "UNIT_UNKNOWN", 3]]],
  ])("report %s at its line in the file, skip or default it, and build the rest", (_name, text, refDes, thicknessMm, issues) => {
    const { project, errorCount } = buildIdfProjectFromTexts(text, null);
    expect(Object.keys(project.instances)).toEqual(refDes);
    expect(project.board.thicknessMm).toBeCloseTo(thicknessMm, 12);
    expect(emnThicknessText(text)).toBe(String(thicknessMm));
    const diagnostics = parseEmn(text).diagnostics ?? [];
    // Lines are counted in the file for the header, in the section for the others.
    const fileLine = (d: { section?: string; lineNumber?: number }) =>
      d.section === "boardOutline" ? d.lineNumber! + 5 : d.section === "placementRaw" ? d.lineNumber! + 12 : d.lineNumber;
    expect(diagnostics.map((d) => [d.level, d.code, fileLine(d)])).toEqual(issues);
    expect(errorCount).toBe(issues.filter(([level]) => level === "error").length);
  });

  it("names the unit assumed for an unknown unit word", () => {
    expect(parseEmn(board("FURLONG", "2", "10 20 0 0 TOP PLACED")).diagnostics).toEqual([
      expect.objectContaining({ message: "Unknown unit FURLONG; the values are read as millimetres (MM)", line: "B FURLONG" }),
    ]);
  });

  it.each([
    ["with errors, says so in a notice as well as the dialog", board("MM", "NaN", "NaN 20 0 0 TOP PLACED"), ["warning IDF import finished with errors: e.emn was imported with 2 errors: see Diagnostics."]],
    ["with one error, says it in the singular", board("MM", "1.6", "NaN 20 0 0 TOP PLACED"), ["warning IDF import finished with errors: e.emn was imported with 1 error: see Diagnostics."]],
    ["with a warning only, shows no notice", board("FURLONG", "1.6", "10 20 0 0 TOP PLACED"), []],
  ])("an import %s", async (_name, text, expected) => {
    const { deps, logs, stored, toasts } = fakeDeps();
    await runIdfImport(idfTextFile("e.emn", text), null, deps);
    expect(toasts).toEqual(expected);
    expect(stored.project).toBeDefined();
    if (expected.length > 0) expect(logs.map(([m]) => m)).toContain(expected[0].replace(/^warning [^:]*: /, ""));
  });
});
