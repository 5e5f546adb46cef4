import { describe, expect, it } from "vitest";

import {
  BREVIX_SCHEMA,
  INVALID_STRUCTURE,
  MAX_BREVIX_NESTING,
  TOO_DEEP,
  UNSUPPORTED_VERSION,
  findNonFiniteNumber,
  parseBrevixText,
  projectBaseName,
  projectSignature,
  projectSignatureInSlices,
  serializeBrevixSnapshot,
  serializeBrevixSnapshotInSlices,
} from "./brevix";
import { createEmptyPcbProject } from "./create";

function validDocument(): Record<string, any> {
  return {
    schema: BREVIX_SCHEMA,
    version: 5,
    savedAt: "2026-03-05T07:08:09.123Z",
    project: {
      metadata: { sourceFileName: "board.emn", sourceFormat: "idf" },
      board: {
        outlineLoops: [[{ id: 1, x: 0, y: 0 }, { id: 2, x: 10, y: 0, angle: 90 }]],
        drilledHoles: [{ dia: 1, x: 2, y: 3, plating: "PTH", assoc: "BOARD", type: "PIN", owner: "ECAD" }],
        thicknessMm: 1.6,
      },
      parts: {
        P1: { partNumber: "P1", thermal: { tim: { enabled: false, thicknessMm: 1, materialName: "TIM-3" }, via: { enabled: false, materialName: "Via-3810" } } },
      },
      instances: {
        U1: { refDes: "U1", partId: "P1", x: 1, y: 2, rotation: 0, side: "top", active: true, visible: true },
      },
      extra: "kept",
    },
  };
}

const text = (doc: unknown) => JSON.stringify(doc);
/** The valid document with a value `levels` arrays deep inside `project.metadata`. */
const nested = (levels: number, open = "[", close = "]", inner = "") =>
  text(validDocument()).replace('"metadata":{', `"metadata":{"deep":${open.repeat(levels)}${inner}${close.repeat(levels)},`);
const mutate = (f: (d: Record<string, any>) => void) => {
  const d = validDocument();
  f(d);
  return text(d);
};

describe("parseBrevixText", () => {
  it("accepts the current and the legacy tag, and version 5.0, and keeps unknown members", () => {
    expect((parseBrevixText(text(validDocument())).project as unknown as Record<string, unknown>).extra).toBe("kept");
    const legacy = parseBrevixText(mutate((d) => (d.schema = "pravolent-bridge.brevix")));
    expect(legacy.schema).toBe(BREVIX_SCHEMA);
    expect(parseBrevixText(text(validDocument()).replace('"version":5', '"version":5.0')).version).toBe(5);
  });

  it("reads past the byte-order mark an editor puts at the start", () => {
    const doc = parseBrevixText("\uFEFF" + text(validDocument()));
    expect(doc.version).toBe(5);
    expect((doc.project as unknown as Record<string, unknown>).extra).toBe("kept");
  });

  it.each([
    ["not JSON", "{ nope", /^Invalid \.brevix JSON: SyntaxError: /],
    ["two byte-order marks", "\uFEFF\uFEFF" + text(validDocument()), /^Invalid \.brevix JSON: /],
    ["null", "null", INVALID_STRUCTURE],
    ["a number", "42", INVALID_STRUCTURE],
    ["a list", "[]", INVALID_STRUCTURE],
    ["an unknown tag before a bad version", mutate((d) => ((d.schema = "x"), (d.version = 4))), INVALID_STRUCTURE],
    ["version 4", mutate((d) => (d.version = 4)), UNSUPPORTED_VERSION],
    ["version 6", mutate((d) => (d.version = 6)), UNSUPPORTED_VERSION],
    ["version as text", mutate((d) => (d.version = "5")), UNSUPPORTED_VERSION],
    ["a null stackup", mutate((d) => (d.project.board.stackup = null)), INVALID_STRUCTURE],
    ["a null power", mutate((d) => (d.project.instances.U1.powerDissipationW = null)), INVALID_STRUCTURE],
    ["a null geometry", mutate((d) => (d.project.parts.P1.geometry = null)), INVALID_STRUCTURE],
    ["an instance of an unknown part", mutate((d) => (d.project.instances.U1.partId = "nope")), INVALID_STRUCTURE],
    ["a part id inherited from Object", mutate((d) => (d.project.instances.U1.partId = "toString")), INVALID_STRUCTURE],
    ["a bad plating", mutate((d) => (d.project.board.drilledHoles[0].plating = "pth")), INVALID_STRUCTURE],
    ["a too-large number", text(validDocument()).replace('"thicknessMm":1.6', '"thicknessMm":1e999'), INVALID_STRUCTURE],
    ["a section height as text", mutate((d) => (d.project.board.sections = [{ kind: "placeKeepout", owner: "MCAD", lines: [], heightMm: "0" }])), INVALID_STRUCTURE],
    ["a value nested 10,000 levels deep in the metadata", nested(10_000), TOO_DEEP],
    ["objects nested past the limit", nested(MAX_BREVIX_NESTING, '{"a":', "}", "0"), TOO_DEEP],
    ["deep nesting ahead of broken JSON", nested(5_000).slice(0, -3), TOO_DEEP],
    ["a bad section owner", mutate((d) => (d.project.board.sections = [{ kind: "placeKeepout", owner: "X", lines: [] }])), INVALID_STRUCTURE],
    // Read as text or numbers by the saves, exports and the library write-back.
    ["a source file name as a number", mutate((d) => (d.project.metadata.sourceFileName = 5)), INVALID_STRUCTURE],
    ["an archive path as a list", mutate((d) => (d.project.metadata.odbSourcePath = ["/a"])), INVALID_STRUCTURE],
    ["a board step as a number", mutate((d) => (d.project.metadata.odbStep = 1)), INVALID_STRUCTURE],
    ["a null unit", mutate((d) => (d.project.metadata.units = null)), INVALID_STRUCTURE],
    ["a package as a number", mutate((d) => (d.project.parts.P1.packageType = 603)), INVALID_STRUCTURE],
    ["a description as an object", mutate((d) => (d.project.parts.P1.description = { text: "x" })), INVALID_STRUCTURE],
    ["a part power as text", mutate((d) => (d.project.parts.P1.defaultPowerW = "0.5")), INVALID_STRUCTURE],
  ])("refuses %s", (_name, input, expected) => {
    if (expected instanceof RegExp) expect(() => parseBrevixText(input)).toThrow(expected);
    else expect(() => parseBrevixText(input)).toThrow(new Error(expected));
  });

  it("opens a document nested exactly to the limit, and counts no brackets inside strings", () => {
    // The document itself, "project" and "metadata" take three levels.
    expect(parseBrevixText(nested(MAX_BREVIX_NESTING - 3)).version).toBe(5);
    const quoted = mutate((d) => (d.project.metadata.note = "[".repeat(1000) + '\\" {{{'));
    expect(parseBrevixText(quoted).version).toBe(5);
  });

  it("passes sections of every kind and any side text", () => {
    const doc = parseBrevixText(
      mutate((d) => {
        d.project.board.sections = [{ kind: "routeOutline", owner: "ECAD", lines: ["a"] }];
        d.project.instances.U1.side = "anything";
      }),
    );
    expect(doc.project.board.sections).toHaveLength(1);
  });
});

describe("serializeBrevixSnapshot", () => {
  it("writes the four members in order, indented, with no final line break", () => {
    const project = createEmptyPcbProject();
    const out = serializeBrevixSnapshot(project, new Date(Date.UTC(2026, 2, 5, 7, 8, 9, 123)));
    expect(out.startsWith('{\n  "schema": "haldrovex.brevix",\n  "version": 5,\n  "savedAt": "2026-03-05T07:08:09.123Z",\n  "project": {')).toBe(true);
    expect(out.endsWith("}")).toBe(true);
    expect(parseBrevixText(out).schema).toBe(BREVIX_SCHEMA);
  });

  it("refuses a project holding a non-finite number instead of writing a file that cannot be opened", () => {
    const project = createEmptyPcbProject();
    const broken = { ...project, board: { ...project.board, thicknessMm: Number.NaN } };
    expect(() => serializeBrevixSnapshot(broken)).toThrow(/project\.board\.thicknessMm/);
  });

  it.each([
    [{ a: 1, b: [0, { c: [2, Number.POSITIVE_INFINITY] }] }, "project.b[1].c[1]"],
    [{ instances: { R1: { x: 1 }, R2: { outline: [[0, 0], [1, Number.NaN]] } } }, "project.instances.R2.outline[1][1]"],
    [{ a: [1, 2, { b: "NaN", c: null }] }, null],
  ])("names the first non-finite number of %j as %s", (value, path) => {
    expect(findNonFiniteNumber(value)).toBe(path);
  });
});

describe("the project file and signature written in slices", () => {
  // A board of many parts, so that the writing goes member by member.
  function board() {
    const doc = validDocument();
    for (let i = 0; i < 50; i++) doc.project.instances[`R${i}`] = { ...doc.project.instances.U1, refDes: `R${i}`, x: i / 3 };
    return doc.project;
  }
  const everyMember = { sliceMs: 0, yieldToPage: () => Promise.resolve() };

  it("writes the text and the signature the one-piece writing gives", async () => {
    const project = board();
    const at = new Date(Date.UTC(2026, 2, 5));
    expect(await serializeBrevixSnapshotInSlices(project, at, everyMember)).toBe(serializeBrevixSnapshot(project, at));
    const signature = await projectSignatureInSlices(project, everyMember);
    expect(signature).toBe(JSON.stringify(project));
    expect(projectSignature(project)).toBe(signature);
  });

  it("refuses a non-finite number with the same reason", async () => {
    const project = board();
    project.instances.R7 = { ...project.instances.R7, rotation: Number.NEGATIVE_INFINITY };
    await expect(serializeBrevixSnapshotInSlices(project, new Date(), everyMember)).rejects.toThrow(
      /not a finite number \(project\.instances\.R7\.rotation\)/,
    );
  });

  it("gives no signature when the project is replaced meanwhile, and keeps none", async () => {
    const project = board();
    expect(await projectSignatureInSlices(project, { ...everyMember, stale: () => true })).toBeNull();
    expect(await projectSignatureInSlices(project, everyMember)).toBe(JSON.stringify(project));
  });
});

describe("projectBaseName", () => {
  it.each([
    ["board.emn", "board"],
    ["panel.tar.gz", "panel.tar"],
    ["board", "board"],
    ["board.", "board."],
    [undefined, "project"],
  ])("of %s is %s", (sourceFileName, expected) => {
    const project = createEmptyPcbProject();
    expect(projectBaseName({ ...project, metadata: { ...project.metadata, sourceFileName } } as never)).toBe(expected);
  });
});
