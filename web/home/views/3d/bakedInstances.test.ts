import { Color, Group, InstancedMesh, Matrix3, Matrix4, Mesh, Vector3 } from "three";
import { describe, expect, it } from "vitest";

import { makeComponent } from "../geometry/testComponents";
import { bakedGeometryFor, bakeInstanceColors, bakeInstancePlacements, DRAWN_COPY } from "./bakedInstances";
import { componentMatrix, groupByGeometryKey } from "./ComponentInstances";
import { bakeVisibleMeshes } from "./modelExport";
import { extrudeShape, loopToShape } from "./outlineShapes";

const rect = (x0: number, y0: number, x1: number, y1: number) => [
  { x: x0, y: y0 },
  { x: x1, y: y0 },
  { x: x1, y: y1 },
  { x: x0, y: y1 },
];

// A top part, a turned one and a mirrored bottom part of an IDF board, each of its own size.
function instances() {
  const parts = [
    makeComponent("U1", { x: 10, y: 5 }, { lengthMm: 4, widthMm: 2, heightMm: 2 }),
    makeComponent("U2", { x: -3, y: 7, rotation: 30 }, { lengthMm: 1, widthMm: 3, heightMm: 0.5 }),
    makeComponent("U3", { x: 4, y: -6, side: "BOTTOM", rotation: 90 }, { lengthMm: 2, widthMm: 2, heightMm: 1 }),
  ];
  const mesh = new InstancedMesh(extrudeShape(loopToShape(rect(-1, -1, 1, 1)), 1), undefined, parts.length);
  parts.forEach((c, k) => {
    mesh.setMatrixAt(k, componentMatrix(c, 1.6, "idf"));
    mesh.setColorAt(k, new Color(k === 1 ? "#fbbf24" : "#4285f4"));
  });
  return mesh;
}

describe("instances drawn as one geometry", () => {
  it("places every copy and turns its normals as the instanced shader does", () => {
    const mesh = instances();
    const baked = bakedGeometryFor(mesh.geometry, mesh.count);
    bakeInstancePlacements(mesh, baked);
    bakeInstanceColors(mesh, baked);
    const shape = mesh.geometry.getAttribute("position");
    const shapeNormal = mesh.geometry.getAttribute("normal");
    const position = baked.getAttribute("position");
    const normal = baked.getAttribute("normal");
    const color = baked.getAttribute("color");
    const matrix = new Matrix4();
    const p = new Vector3();
    const n = new Vector3();
    for (let k = 0; k < mesh.count; k++) {
      mesh.getMatrixAt(k, matrix);
      const normalMatrix = new Matrix3().getNormalMatrix(matrix);
      const tint = new Color();
      mesh.getColorAt(k, tint);
      for (let v = 0; v < shape.count; v++) {
        const at = k * shape.count + v;
        p.fromBufferAttribute(shape, v).applyMatrix4(matrix);
        expect([position.getX(at), position.getY(at), position.getZ(at)].map((x, i) => x - p.getComponent(i)).every((d) => Math.abs(d) < 1e-5)).toBe(true);
        n.fromBufferAttribute(shapeNormal, v).applyMatrix3(normalMatrix).normalize();
        const drawn = new Vector3(normal.getX(at), normal.getY(at), normal.getZ(at)).normalize();
        expect(drawn.distanceTo(n)).toBeLessThan(1e-5);
        expect([color.getX(at), color.getY(at), color.getZ(at)]).toEqual([tint.r, tint.g, tint.b].map(Math.fround));
      }
    }
    // Each copy's triangles use its own corners.
    const index = baked.getIndex()!;
    const perCopy = mesh.geometry.getIndex()!.count;
    expect(index.count).toBe(perCopy * mesh.count);
    expect(index.getX(perCopy * 2)).toBe(mesh.geometry.getIndex()!.getX(0) + 2 * shape.count);
    expect(baked.boundingBox!.max.x).toBeCloseTo(12, 5);
  });

  it("shares a corner between the triangles that meet there", () => {
    // A box: 6 faces of 4 corners, 12 triangles.
    const box = extrudeShape(loopToShape(rect(-1, -1, 1, 1)), 1);
    expect([box.getAttribute("position").count, box.getIndex()!.count]).toEqual([24, 36]);
  });

  it("leaves the drawn copy out of the exported model", () => {
    const mesh = instances();
    const root = new Group().add(mesh);
    const drawn = new Mesh(bakedGeometryFor(mesh.geometry, mesh.count));
    drawn.userData[DRAWN_COPY] = true;
    root.add(drawn);
    expect(bakeVisibleMeshes(root)!.children).toHaveLength(mesh.count);
  });
});

describe("grouping by shape", () => {
  const loops = (x: number) => ({ geometry: [rect(-x, -x, x, x)] });
  it.each([
    { name: "parts with alike loops share one group", parts: [loops(1), loops(1), {}], groups: [["A", "B"], ["C"]] },
    { name: "parts with other loops do not", parts: [loops(1), loops(2), loops(1)], groups: [["A", "C"], ["B"]] },
    { name: "box-shaped parts share one", parts: [{}, loops(1), {}], groups: [["A", "C"], ["B"]] },
  ])("$name", ({ parts, groups }) => {
    const components = parts.map((part, k) => makeComponent("ABC"[k], {}, part));
    expect([...groupByGeometryKey(components).values()].map((list) => list.map((c) => c.instance.refDes))).toEqual(groups);
  });
});
