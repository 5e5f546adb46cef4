import { Box3, Color, ExtrudeGeometry, Mesh, Raycaster, Vector3, type Intersection } from "three";
import { describe, expect, it } from "vitest";

import { makeComponent } from "../geometry/testComponents";
import { TOP_SIDE_COLOR, SELECTED_COLOR, BOTTOM_SIDE_COLOR } from "../geometry/heatmap";
import { buildComponentMesh, componentMatrix, drawFacingBins, paintComponentMesh, raycastComponentMesh } from "./componentMesh";
import { buildFootprintShape, DEFAULT_BOX_LOOP } from "./outlineShapes";
import { diffuseShade } from "./sceneLighting";

const rect = (x0: number, y0: number, x1: number, y1: number) => [
  { x: x0, y: y0 },
  { x: x1, y: y0 },
  { x: x1, y: y1 },
  { x: x0, y: y1 },
];

const parts = [
  makeComponent("R1", { x: 10, y: 5 }, { lengthMm: 4, widthMm: 2, heightMm: 1 }),
  makeComponent("R2", { x: 10, y: 5, side: "BOTTOM", rotation: 90 }, { lengthMm: 4, widthMm: 2, heightMm: 2 }),
  makeComponent("U1", { x: 30, y: 20, rotation: 30 }, { geometry: [rect(-2, -1, 3, 1), rect(0, -0.5, 1, 0.5)], heightMm: 3 }),
  makeComponent("U2", { x: 40, y: 20, side: "BOTTOM", rotation: 45 }, { geometry: [[{ x: 0, y: 0 }, { x: 2, y: 0, angle: 360 }]] }),
];

function vertex(array: ArrayLike<number>, v: number): Vector3 {
  return new Vector3(array[3 * v], array[3 * v + 1], array[3 * v + 2]);
}

describe("the component mesh", () => {
  it.each(["idf", "odb"])("places each body where its instance matrix puts its footprint (%s)", (format) => {
    const mesh = buildComponentMesh(parts, 1.6, format);
    parts.forEach((c, k) => {
      const loops = c.part.geometry ?? [DEFAULT_BOX_LOOP];
      const expected = new Box3().setFromBufferAttribute(
        new ExtrudeGeometry(buildFootprintShape(loops), { depth: 1, bevelEnabled: false }).applyMatrix4(componentMatrix(c, 1.6, format)).getAttribute("position") as never,
      );
      const got = Array.from(mesh.boxes.subarray(6 * k, 6 * k + 6));
      [...expected.min.toArray(), ...expected.max.toArray()].forEach((value, i) => expect(got[i]).toBeCloseTo(value, 5));
    });
  });

  it("winds every triangle outward, mirrored bottom parts too, and bins it by its face direction", () => {
    const mesh = buildComponentMesh(parts, 1.6, "idf");
    const positions = mesh.geometry.getAttribute("position").array;
    const normals = mesh.geometry.getAttribute("normal").array;
    const index = mesh.geometry.getIndex()!.array;
    expect(mesh.bins.reduce((sum, b) => sum + b.count, 0)).toBe(index.length);
    for (const bin of mesh.bins) {
      for (let t = bin.start; t < bin.start + bin.count; t += 3) {
        const [a, b, c] = [index[t], index[t + 1], index[t + 2]].map((v) => vertex(positions, v));
        const winding = b.sub(a).cross(c.sub(a)).normalize();
        const normal = vertex(normals, index[t]);
        expect(winding.dot(normal)).toBeGreaterThan(0.999);
        if (bin.normal) expect(normal.dot(new Vector3(...bin.normal))).toBeGreaterThan(0.999);
      }
    }
  });

  it("draws only the bins facing the camera, and all of them without a view", () => {
    const mesh = buildComponentMesh(parts.slice(0, 2), 1.6, "idf");
    const drawnNormals = () => {
      const index = mesh.geometry.getIndex()!.array;
      const normals = mesh.geometry.getAttribute("normal").array;
      return mesh.geometry.groups.flatMap((g) => Array.from({ length: g.count / 3 }, (_, k) => vertex(normals, index[g.start + 3 * k])));
    };
    const view = new Vector3(0.3, 0.2, -1).normalize();
    drawFacingBins(mesh, view);
    const seen = drawnNormals();
    expect(seen).toHaveLength(2 * 3 * 2); // the top cap and two walls of each box
    for (const n of seen) expect(n.dot(view)).toBeLessThan(0);
    drawFacingBins(mesh, null);
    expect(drawnNormals()).toHaveLength(mesh.geometry.getIndex()!.count / 3);
  });

  it.each([
    { name: "from above hits the top part", origin: [10, 5, 50], direction: [0, 0, -1], hits: [0, 1] },
    { name: "from below hits the bottom part first", origin: [10, 5, -50], direction: [0, 0, 1], hits: [1, 0] },
    { name: "beside every body hits nothing", origin: [20, 5, 50], direction: [0, 0, -1], hits: [] },
    { name: "through the rotated footprint's hole hits nothing", origin: [30.3, 20.4, 50], direction: [0, 0, -1], hits: [] },
    { name: "on the rotated footprint hits it", origin: [30 + 2 * Math.cos(Math.PI / 6), 20 + 2 * Math.sin(Math.PI / 6), 50], direction: [0, 0, -1], hits: [2] },
  ])("picks along a ray: $name", ({ origin, direction, hits }) => {
    const mesh = buildComponentMesh(parts, 1.6, "idf");
    const object = new Mesh(mesh.geometry);
    object.position.set(-5, 2, -0.8);
    object.updateMatrixWorld();
    const o = new Vector3(...origin).add(object.position);
    const raycaster = new Raycaster(o, new Vector3(...direction));
    const found: Intersection[] = [];
    raycastComponentMesh(object, mesh, raycaster, found);
    expect(found.sort((a, b) => a.distance - b.distance).map((i) => i.instanceId)).toEqual(hits);
    for (const i of found) expect(i.object).toBe(object);
  });

  it("paints sides and the selection in their colours, shaded by face direction", () => {
    const mesh = buildComponentMesh(parts.slice(0, 2), 1.6, "idf");
    const colors = mesh.geometry.getAttribute("color").array;
    const normals = mesh.geometry.getAttribute("normal").array;
    const colourOf = (k: number) => {
      const v = Array.from({ length: mesh.vertexStart[k + 1] - mesh.vertexStart[k] }, (_, i) => mesh.vertexStart[k] + i).find((v) => normals[3 * v + 2] > 0.99)!;
      return vertex(colors, v).divideScalar(diffuseShade(0, 0, 1));
    };
    for (const [selected, expected] of [
      [[], [TOP_SIDE_COLOR, BOTTOM_SIDE_COLOR]],
      [["R2"], [TOP_SIDE_COLOR, SELECTED_COLOR]],
    ] as const) {
      paintComponentMesh(mesh, parts.slice(0, 2), new Set(selected));
      expected.forEach((hex, k) => {
        const want = new Color(hex);
        const got = colourOf(k);
        expect([got.x, got.y, got.z].map((x) => +x.toFixed(5))).toEqual([want.r, want.g, want.b].map((x) => +x.toFixed(5)));
      });
    }
  });
});
