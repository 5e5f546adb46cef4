import { describe, expect, it } from "vitest";
import { entriesOf } from "../__fixtures__/archive";
import { parseOdbStackup } from "./stackup";

const layer = (row: number, type: string, name: string, context = "BOARD") => `LAYER {\nROW=${row}\nCONTEXT=${context}\nTYPE=${type}\nNAME=${name}\n}\n`;

describe("parseOdbStackup", () => {
  it("keeps the physical board layers of the matrix in row order", () => {
    const matrix = layer(3, "SIGNAL", "sig2") + layer(1, "SIGNAL", "sig1") + layer(2, "DIELECTRIC", "core") + layer(4, "SOLDER_MASK", "sm") + layer(5, "DRILL", "d1") + layer(6, "DOCUMENT", "doc", "MISC");
    const s = parseOdbStackup(entriesOf({ "job/odb/matrix/matrix": matrix }))!;
    expect(s.source).toBe("matrix");
    expect(s.layers.map((l) => [l.name, l.type, l.side])).toEqual([
      ["sig1", "signal", "TOP"],
      ["core", "dielectric", "UNKNOWN"],
      ["sig2", "signal", "BOTTOM"],
      ["sm", "mask", "UNKNOWN"],
    ]);
    expect(s.layers[0].raw).toBe("ROW=1;TYPE=SIGNAL;NAME=sig1;CONTEXT=BOARD");
    expect(s.warnings).toEqual(["No usable thickness was found; board thickness will fall back to viewer defaults."]);
  });

  it.each([
    ["top", "TOP"],
    ["bottom", "BOTTOM"],
    ["inner3", "INNER"],
    ["comp_+_bot", "BOTTOM"],
  ])("gives a layer named %s the side %s", (name, side) => {
    const s = parseOdbStackup(entriesOf({ "matrix/matrix": layer(1, "SIGNAL", "a1") + layer(2, "PLANE", name) + layer(3, "SIGNAL", "z9") }))!;
    expect(s.layers[1].side).toBe(side);
  });

  it("merges stack-up text values by name, into the first open dielectric, and in mil", () => {
    const s = parseOdbStackup(
      entriesOf({
        "odb/matrix/matrix": layer(1, "SIGNAL", "top") + layer(2, "DIELECTRIC", "core") + layer(3, "SIGNAL", "bottom"),
        "odb/matrix/stackup": "# comment\ntop thickness=0.1 material=\"Copper\"\ndielectric_thickness=0.2 er=4.2\nbottom thk: 4 mil\n",
      }),
    )!;
    expect(s.source).toBe("merged");
    expect(s.layers.map((l) => [l.name, l.source, l.thickness, l.dielectricThickness, l.material, l.er])).toEqual([
      ["top", "merged", 0.1, undefined, "Copper", undefined],
      ["core", "merged", undefined, 0.2, undefined, 4.2],
      ["bottom", "merged", expect.closeTo(0.1016, 9), undefined, undefined, undefined],
    ]);
    expect(s.totalThickness).toBeCloseTo(0.4016, 9);
  });

  it("fills thicknesses from attribute lists in their unit without replacing text values", () => {
    const s = parseOdbStackup(
      entriesOf({
        "odb/matrix/matrix": layer(1, "SIGNAL", "top") + layer(2, "DIELECTRIC", "core") + layer(3, "SIGNAL", "bottom"),
        "odb/matrix/stackup": "top thickness=0.5\n",
        "odb/steps/pcb/layers/top/attrlist": "UNITS=MM\n.layer_thickness=0.9\n",
        "odb/steps/pcb/layers/core/attrlist": "UNITS=INCH\n.layer_dielectric = 0.0014\n.dielectric_constant=4.5\n.loss_tangent=-1\n",
        "odb/steps/pcb/layers/bottom/attrlist": "UNITS=MM\n.copper_weight=1\n",
      }),
    )!;
    expect(s.layers[0].thickness).toBe(0.5);
    expect(s.layers[1]).toMatchObject({ dielectricThickness: expect.closeTo(0.03556, 9), thickness: expect.closeTo(0.03556, 9), er: 4.5 });
    expect(s.layers[1].lossTangent).toBeUndefined();
    expect(s.layers[2]).toMatchObject({ copperThickness: expect.closeTo(0.0342857143, 9), thickness: expect.closeTo(0.0342857143, 9) });
  });

  it.each([
    ["past the largest double", `1${"0".repeat(308)}`, "No usable thickness was found; board thickness will fall back to viewer defaults."],
    ["of 2 km each", "2000000", "No usable thickness was found; board thickness will fall back to viewer defaults."],
    ["of 600 m each, adding up past a kilometre", "600000", "The layer thicknesses add up to no finite number within 1 km; board thickness will fall back to viewer defaults."],
  ])("gives no total, and says so, for layer thicknesses %s", (_name, value, warning) => {
    const s = parseOdbStackup(
      entriesOf({
        "matrix/matrix": layer(1, "SIGNAL", "top") + layer(2, "SIGNAL", "bottom"),
        "steps/pcb/layers/top/attrlist": `UNITS=MM\n.layer_thickness=${value}\n`,
        "steps/pcb/layers/bottom/attrlist": `UNITS=MM\n.layer_thickness=${value}\n`,
      }),
    )!;
    expect(s.totalThickness).toBeUndefined();
    expect(s.warnings).toEqual([warning]);
  });

  it("reads an attribute list in an unknown unit as millimetres and warns of it by path", () => {
    const told: [string, string | undefined][] = [];
    const s = parseOdbStackup(
      entriesOf({
        "matrix/matrix": layer(1, "SIGNAL", "top") + layer(2, "SIGNAL", "bottom"),
        "steps/pcb/layers/top/attrlist": "UNITS=FURLONG\n.layer_thickness=0.5\n",
        "steps/pcb/layers/bottom/attrlist": "UNITS=MM\n.layer_thickness=0.5\n",
      }),
      "INCH",
      (m, code) => told.push([m, code]),
    )!;
    expect(s.totalThickness).toBe(1);
    expect(told).toEqual([["steps/pcb/layers/top/attrlist states UNITS=FURLONG, which is no ODB++ unit; its lengths were read as millimetres (MM).", "UNITS_UNKNOWN"]]);
  });

  it("ignores copper weights no board has (Altium's five-digit values)", () => {
    const s = parseOdbStackup(entriesOf({ "matrix/matrix": layer(1, "SIGNAL", "top"), "steps/pcb/layers/top/attrlist": ".copper_weight = 13780\n" }))!;
    expect(s.layers[0].thickness).toBeUndefined();
  });

  it("reads a stack-up text alone as no layers with two warnings, and nothing as null", () => {
    expect(parseOdbStackup(entriesOf({ "misc/stackup": "L1 thickness=0.1" }))).toEqual({
      source: "stackup",
      layers: [],
      warnings: ["matrix/matrix not found; stackup is based on stackup text only.", "No recognizable physical board layers were parsed from matrix/stackup files."],
    });
    expect(parseOdbStackup(entriesOf({ "misc/info": "x" }))).toBeNull();
  });
});
