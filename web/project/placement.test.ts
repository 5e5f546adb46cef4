import { Euler, Matrix4, Vector3 } from "three";
import { describe, expect, it } from "vitest";
import {
  boardToLocalOffset,
  footprintCanvasRotationRad,
  idfRotationDeg,
  isTopBoardSide,
  localToBoardOffset,
  resolveComponent3dOrientation,
  resolveComponent3dPlacement,
  resolveComponentPlanarSize,
  usesIdfFootprintPlacement,
} from "./placement";

describe("side and format words", () => {
  it.each([
    [undefined, true],
    [null, true],
    ["TOP", true],
    ["top", true],
    ["", true],
    ["B", true],
    ["BOTTOMS", true],
    ["BOTTOM", false],
    ["bottom", false],
    [" Bot ", false],
    ["\tbOtToM\n", false],
  ])("isTopBoardSide(%j) is %s", (side, top) => {
    expect(isTopBoardSide(side)).toBe(top);
  });

  it.each([
    [undefined, true],
    ["idf", true],
    ["IDF", true],
    ["gerber", true],
    ["odb", false],
    ["  ODB ", false],
  ])("usesIdfFootprintPlacement(%j) is %s", (format, idf) => {
    expect(usesIdfFootprintPlacement(format)).toBe(idf);
  });
});

describe("planar placement", () => {
  it.each([
    { local: [0, 1], rotation: 90, side: "TOP", format: "idf", board: [-1, 0] },
    { local: [0, 1], rotation: 90, side: "TOP", format: "odb", board: [1, 0] },
    { local: [2, 1], rotation: 90, side: "BOTTOM", format: "idf", board: [1, 2] },
    { local: [2, 1], rotation: 90, side: "BOTTOM", format: "odb", board: [-1, -2] },
    { local: [3, 0], rotation: 0, side: "BOTTOM", format: "idf", board: [-3, 0] },
    { local: [3, 0], rotation: 0, side: "bot", format: " ODB", board: [-3, 0] },
    { local: [1, 0], rotation: 180, side: "TOP", format: undefined, board: [-1, 0] },
  ])("$local at $rotation° on $side ($format) lands at $board and maps back", ({ local, rotation, side, format, board }) => {
    const offset = localToBoardOffset(local[0], local[1], rotation, side, format);
    expect(offset.x).toBeCloseTo(board[0], 12);
    expect(offset.y).toBeCloseTo(board[1], 12);
    const back = boardToLocalOffset(offset.x, offset.y, rotation, side, format);
    expect(back.x).toBeCloseTo(local[0], 12);
    expect(back.y).toBeCloseTo(local[1], 12);
  });

  it("inverts every side, format and an odd rotation", () => {
    for (const side of ["TOP", "BOTTOM"]) {
      for (const format of ["idf", "odb"]) {
        const offset = localToBoardOffset(1.25, -0.5, 37, side, format);
        const back = boardToLocalOffset(offset.x, offset.y, 37, side, format);
        expect([back.x, back.y].map((v) => +v.toFixed(12))).toEqual([1.25, -0.5]);
      }
    }
  });

  it.each([
    [90, "odb", 270],
    [0, "odb", 0],
    [-90, "odb", 90],
    [450, "odb", 270],
    [720, " ODB ", 0],
    [37.5, "idf", 37.5],
    [-15, undefined, -15],
  ])("writes rotation %s of a %s project as %s under the IDF conventions", (rotation, format, expected) => {
    expect(Object.is(idfRotationDeg(rotation, format), expected)).toBe(true);
  });

  it("places every footprint point of an ODB++ part under the IDF conventions where ODB++ puts it", () => {
    for (const side of ["TOP", "BOTTOM"]) {
      for (const rotation of [0, 37, 90, 180, 270, -123.5]) {
        const odb = localToBoardOffset(1.25, -0.5, rotation, side, "odb");
        const idf = localToBoardOffset(1.25, -0.5, idfRotationDeg(rotation, "odb"), side, "idf");
        expect([idf.x - odb.x, idf.y - odb.y].map((d) => Math.abs(d) < 1e-12)).toEqual([true, true]);
      }
    }
  });

  it("turns the canvas against the rotation for IDF and with it for ODB++", () => {
    expect(footprintCanvasRotationRad(90, "idf")).toBeCloseTo(-Math.PI / 2);
    expect(footprintCanvasRotationRad(90, "odb")).toBeCloseTo(Math.PI / 2);
  });
});

describe("3D placement", () => {
  it.each([
    {
      name: "bottom part without height on a 1.6 mm board",
      args: ["BOTTOM", undefined, 1.6] as const,
      expected: { isTop: false, heightMm: 1.5, baseZMm: 0, minZMm: -1.5, maxZMm: 0, centerZMm: -0.75 },
    },
    {
      name: "top part of height 2 on a 1.6 mm board",
      args: ["TOP", 2, 1.6] as const,
      expected: { isTop: true, heightMm: 2, baseZMm: 1.6, minZMm: 1.6, maxZMm: 3.6, centerZMm: 2.6 },
    },
    {
      name: "top part with a negative height on a board without thickness",
      args: [undefined, -3, Number.NaN] as const,
      expected: { isTop: true, heightMm: 1.5, baseZMm: 0, minZMm: 0, maxZMm: 1.5, centerZMm: 0.75 },
    },
  ])("$name", ({ args, expected }) => {
    const placement = resolveComponent3dPlacement(args[0], args[1], args[2]);
    for (const [key, value] of Object.entries(expected)) {
      if (typeof value === "number") expect(placement[key as keyof typeof placement]).toBeCloseTo(value, 12);
      else expect(placement[key as keyof typeof placement]).toBe(value);
    }
  });

  it.each([
    { side: "TOP", format: "idf", expected: { rotationX: 0, rotationZ: Math.PI / 2, scaleXSign: 1 } },
    { side: "BOTTOM", format: "idf", expected: { rotationX: 0, rotationZ: -Math.PI / 2, scaleXSign: -1 } },
    { side: "TOP", format: "odb", expected: { rotationX: 0, rotationZ: -Math.PI / 2, scaleXSign: 1 } },
    { side: "BOTTOM", format: "odb", expected: { rotationX: Math.PI, rotationZ: Math.PI / 2, scaleXSign: 1 } },
  ])("orients a $side part at 90° under $format", ({ side, format, expected }) => {
    expect(resolveComponent3dOrientation(side, 90, format)).toEqual(expected);
  });

  // The last two rows are pins of the ODB++ fixture altium-praxis: the package pin's place and
  // the board offset of the pin's TOP record from its component's CMP record.
  it.each([
    { name: "IDF top at 90°", local: [0, 1], rotation: 90, side: "TOP", format: "idf" },
    { name: "IDF bottom at 30°", local: [2, 1], rotation: 30, side: "BOTTOM", format: "idf" },
    { name: "ODB++ top at 90°", local: [0, 1], rotation: 90, side: "TOP", format: "odb" },
    { name: "ODB++ bottom at 37°", local: [1.25, -0.5], rotation: 37, side: "BOTTOM", format: "odb" },
    { name: "ODB++ top CON13 pin 2 at 270°", local: [0, 0.65000124], rotation: 270, side: "TOP", format: "odb", board: [-0.65000124, 0] },
    { name: "ODB++ bottom CON12 pin 2 at 0°", local: [-1.10000034, 0], rotation: 0, side: "BOTTOM", format: "odb", board: [1.10000034, 0] },
  ])("places a body's point where the 2D view does: $name", ({ local, rotation, side, format, board }) => {
    const o = resolveComponent3dOrientation(side, rotation, format);
    const turn = new Matrix4().makeRotationFromEuler(new Euler(o.rotationX, 0, o.rotationZ, "XYZ"));
    const point = new Vector3(local[0] * o.scaleXSign, local[1], 0).applyMatrix4(turn);
    const flat = localToBoardOffset(local[0], local[1], rotation, side, format);
    expect(point.x).toBeCloseTo(flat.x, 9);
    expect(point.y).toBeCloseTo(flat.y, 9);
    if (board) {
      expect(point.x).toBeCloseTo(board[0], 5);
      expect(point.y).toBeCloseTo(board[1], 5);
    }
  });

  it.each([
    [3.2, undefined, { lengthMm: 3.2, widthMm: 2 }],
    [0, -1, { lengthMm: 2, widthMm: 2 }],
    [Number.POSITIVE_INFINITY, 0.5, { lengthMm: 2, widthMm: 0.5 }],
  ])("planar size of %s by %s", (length, width, expected) => {
    expect(resolveComponentPlanarSize(length, width)).toEqual(expected);
  });
});
