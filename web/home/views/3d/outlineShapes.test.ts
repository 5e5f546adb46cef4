import { ExtrudeGeometry, Group, InstancedMesh, Matrix4, Mesh, ShapeUtils } from "three";
import { describe, expect, it } from "vitest";

import { makeComponent } from "../geometry/testComponents";
import { componentMatrix, groupByGeometryKey } from "./ComponentInstances";
import { bakeVisibleMeshes, sceneToObj, sceneToStl } from "./modelExport";
import { buildBoardShapes, loopToShape, nestOutlineLoops, sampleOutlineLoop } from "./outlineShapes";

const rect = (x0: number, y0: number, x1: number, y1: number) => [
  { x: x0, y: y0 },
  { x: x1, y: y0 },
  { x: x1, y: y1 },
  { x: x0, y: y1 },
];

describe("sampling and nesting", () => {
  it("samples a full circle with 48 points and an arc every 10 degrees or finer", () => {
    expect(sampleOutlineLoop([{ x: 0, y: 0 }, { x: 2, y: 0, angle: 360 }])).toHaveLength(48);
    expect(sampleOutlineLoop([{ x: 0, y: 0 }, { x: 0, y: 0, angle: 360 }])).toEqual([]);
    // first point + 9 samples of a 90° arc (at least 4)
    expect(sampleOutlineLoop([{ x: 1, y: 0 }, { x: 0, y: 1, angle: 90 }])).toHaveLength(10);
    expect(sampleOutlineLoop([{ x: 1, y: 0 }, { x: 0, y: 1, angle: 20 }])).toHaveLength(5);
  });

  it("nests a cut-out in the board and an island in the cut-out", () => {
    const nested = nestOutlineLoops([rect(0, 0, 100, 100), rect(10, 10, 50, 50), rect(20, 20, 30, 30), rect(0, 0, 0, 0)]);
    expect(nested.map((n) => [n.index, n.parent, n.depth])).toEqual([
      [0, -1, 0],
      [1, 0, 1],
      [2, 1, 2],
    ]);
  });

  it("cuts holes out of the smallest solid that holds them and drops stray holes", () => {
    const shapes = buildBoardShapes(
      [rect(0, 0, 100, 100), rect(10, 10, 50, 50), rect(20, 20, 30, 30)],
      [
        { x: 80, y: 80, dia: 2 },
        { x: 25, y: 25, dia: 1 },
        { x: 200, y: 200, dia: 1 },
      ],
    );
    expect(shapes).toHaveLength(2);
    expect(shapes.map((s) => s.holes.length)).toEqual([2, 1]);
    const area = (i: number) => Math.abs(ShapeUtils.area(shapes[i].extractPoints(12).shape));
    expect(area(0)).toBe(10000);
    expect(area(1)).toBe(100);
  });

  it("draws arcs of a loop as polylines ending on the exact end point", () => {
    const shape = loopToShape([{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 0, y: 0, angle: 180 }]);
    const points = shape.getPoints();
    // Counter-clockwise from (10, 0) back to (0, 0): the half circle above the chord.
    // 23 steps of 180/23 degrees: the highest sample lies just below the top of the circle.
    const top = Math.max(...points.map((p) => p.y));
    expect(top).toBeGreaterThan(4.98);
    expect(top).toBeLessThanOrEqual(5);
    expect(Math.min(...points.map((p) => p.y))).toBeCloseTo(0, 9);
    expect(points.at(-1)!.x).toBeCloseTo(0, 9);
  });
});

describe("component placement", () => {
  const box = (m: Matrix4) => {
    const g = new ExtrudeGeometry(loopToShape(rect(-1, -1, 1, 1)), { depth: 1, bevelEnabled: false }).applyMatrix4(m);
    g.computeBoundingBox();
    return g.boundingBox!;
  };

  it.each([
    { name: "top, IDF", side: "TOP", fmt: "idf", z: [1.6, 3.6] },
    { name: "bottom, IDF", side: "BOTTOM", fmt: "idf", z: [-2, 0] },
    { name: "bottom, ODB++", side: "BOTTOM", fmt: "odb", z: [-2, 0] },
  ])("stands $name on its face of the board", ({ side, fmt, z }) => {
    const c = makeComponent("U1", { side: side as "TOP" | "BOTTOM", x: 5, y: 6 }, { lengthMm: 4, widthMm: 2, heightMm: 2 });
    const b = box(componentMatrix(c, 1.6, fmt));
    expect([b.min.z, b.max.z].map((v) => Math.round(v * 1e5) / 1e5)).toEqual(z);
    expect([b.min.x, b.max.x, b.min.y, b.max.y].map((v) => Math.round(v * 1e5) / 1e5)).toEqual([3, 7, 5, 7]);
  });

  it("gives a part without height 1.5 mm and groups box-shaped parts together", () => {
    const c = makeComponent("R1");
    expect(box(componentMatrix(c, 1.6, "idf")).max.z).toBeCloseTo(3.1, 5);
    const groups = groupByGeometryKey([c, makeComponent("R2"), makeComponent("U1", {}, { geometry: [rect(0, 0, 1, 1)] })]);
    expect([...groups.keys()][0]).toBe("DEFAULT_BOX");
    expect([...groups.values()].map((list) => list.map((g) => g.instance.refDes))).toEqual([["R1", "R2"], ["U1"]]);
  });
});

describe("model output", () => {
  function scene() {
    const root = new Group();
    root.position.set(-50, -25, -0.8);
    const [board] = buildBoardShapes([rect(0, 0, 100, 50)], [{ x: 50, y: 25, dia: 3 }]);
    root.add(new Mesh(new ExtrudeGeometry(board, { depth: 1.6, bevelEnabled: false })));
    const parts = [makeComponent("U1", { x: 10, y: 10 }), makeComponent("U2", { x: 20, y: 10, side: "BOTTOM" })];
    const instanced = new InstancedMesh(new ExtrudeGeometry(loopToShape(rect(-1, -1, 1, 1)), { depth: 1, bevelEnabled: false }), undefined, 2);
    parts.forEach((c, k) => instanced.setMatrixAt(k, componentMatrix(c, 1.6, "idf")));
    root.add(instanced);
    return root;
  }

  function stlZ(text: string): number[] {
    return [...text.matchAll(/vertex (\S+) (\S+) (\S+)/g)].map((m) => Number(m[3]));
  }

  it("bakes the board and one mesh per instance in world coordinates", () => {
    const baked = bakeVisibleMeshes(scene())!;
    expect(baked.children).toHaveLength(3);
    const zs = stlZ(sceneToStl(baked));
    expect(Math.min(...zs)).toBeCloseTo(-2.3, 6);
    expect(Math.max(...zs)).toBeCloseTo(2.3, 6);
  });

  it("writes a 1.6 mm board from -0.8 to 0.8 and keeps mirrored normals outward", () => {
    const root = scene();
    const boardOnly = bakeVisibleMeshes(root)!;
    boardOnly.remove(boardOnly.children[1], boardOnly.children[2]);
    const zs = stlZ(sceneToStl(boardOnly));
    expect(Math.min(...zs)).toBeCloseTo(-0.8, 6);
    expect(Math.max(...zs)).toBeCloseTo(0.8, 6);

    // The mirrored bottom part: its bottom face (z = -1.5) must face down.
    const bottom = bakeVisibleMeshes(root)!.children[2] as Mesh;
    const stl = sceneToStl(new Group().add(bottom));
    const facets = [...stl.matchAll(/facet normal (\S+) (\S+) (\S+)\s+outer loop\s+vertex \S+ \S+ (\S+)\s+vertex \S+ \S+ (\S+)\s+vertex \S+ \S+ (\S+)/g)];
    const floor = facets.filter((f) => [f[4], f[5], f[6]].every((z) => Math.abs(Number(z) + 2.3) < 1e-6));
    expect(floor.length).toBeGreaterThan(0);
    for (const f of floor) expect(Number(f[3])).toBeLessThan(0);
  });

  // A component at 1.7e308 mm overflows once the scene's offset and scale apply: it is left out,
  // never written as "vertex NaN NaN NaN" (or Infinity), and counted.
  it.each([
    ["a position past the largest double", { x: 1.7e308, y: 0 }],
    ["a position that is not a number", { x: 0, y: NaN }],
  ])("leaves out a mesh at %s and writes only finite vertices", (_name, at) => {
    const root = scene();
    const instanced = root.children[1] as InstancedMesh;
    instanced.setMatrixAt(1, new Matrix4().makeTranslation(at.x, at.y, 0).multiply(new Matrix4().makeScale(1e10, 1e10, 1)));
    const baked = bakeVisibleMeshes(root)!;
    expect([baked.children.length, baked.userData.leftOut]).toEqual([2, 1]);
    for (const text of [sceneToStl(baked), sceneToObj(baked)]) {
      expect(text).not.toMatch(/NaN|Infinity/);
    }
  });

  it("writes an empty scene as a model without facets", () => {
    const stl = sceneToStl(bakeVisibleMeshes(new Group())!);
    expect(stl).not.toContain("facet");
    expect(sceneToObj(bakeVisibleMeshes(scene())!)).toContain("\nf ");
  });
});
