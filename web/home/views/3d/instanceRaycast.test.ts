import { DoubleSide, Group, InstancedMesh, Matrix4, MeshStandardMaterial, OrthographicCamera, PerspectiveCamera, Quaternion, Raycaster, Vector2, Vector3, type Intersection } from "three";
import { describe, expect, it } from "vitest";

import { raycastInstances } from "./instanceRaycast";
import { extrudeShape, loopToShape } from "./outlineShapes";

const square = [
  { x: -1, y: -1 },
  { x: 1, y: -1 },
  { x: 1, y: 1 },
  { x: -1, y: 1 },
];

// A seeded generator: the same scene and rays on every run.
function random(seed: number) {
  return () => (seed = (seed * 16807) % 2147483647) / 2147483647;
}

// Parts scattered over both faces of a board, some stacked, turned, mirrored and scaled, in a
// group moved off the origin as the view's scene group is.
function scene(count: number) {
  const rnd = random(11);
  const group = new Group();
  group.position.set(-150, -100, -0.8);
  const mesh = new InstancedMesh(extrudeShape(loopToShape(square), 1), new MeshStandardMaterial({ side: DoubleSide }), count);
  const m = new Matrix4();
  for (let k = 0; k < count; k++) {
    const top = rnd() < 0.5;
    const q = new Quaternion().setFromAxisAngle(new Vector3(0, 0, 1), rnd() * Math.PI * 2);
    if (!top) q.premultiply(new Quaternion().setFromAxisAngle(new Vector3(1, 0, 0), Math.PI));
    const s = new Vector3((rnd() < 0.3 ? -1 : 1) * (0.5 + rnd() * 8), 0.5 + rnd() * 8, 0.3 + rnd() * 2);
    mesh.setMatrixAt(k, m.compose(new Vector3(rnd() * 300, rnd() * 200, top ? 1.6 : 0), q, s));
  }
  group.add(mesh);
  group.updateMatrixWorld(true);
  return mesh;
}

function summary(hits: Intersection[]) {
  return hits.map((h) => [h.instanceId, h.faceIndex, h.distance, h.point.toArray(), h.object.uuid]);
}

function both(mesh: InstancedMesh, raycaster: Raycaster) {
  const theirs: Intersection[] = [];
  InstancedMesh.prototype.raycast.call(mesh, raycaster, theirs);
  const ours: Intersection[] = [];
  raycastInstances.call(mesh, raycaster, ours);
  return { theirs: summary(theirs), ours: summary(ours) };
}

describe("picking instances through their kept bounding spheres", () => {
  const orthographic = new OrthographicCamera(-476, 476, 340, -340, -1000, 1000);
  orthographic.position.set(50, 50, 50);
  orthographic.up.set(0, 0, 1);
  orthographic.zoom = 5;
  const perspective = new PerspectiveCamera(50, 1.4, 0.1, 2000);
  perspective.position.set(30, -250, 180);

  it.each([
    ["the view's orthographic camera", orthographic],
    ["a perspective camera", perspective],
  ])("gives the library's own hits, in its order, through %s", (_name, camera) => {
    const mesh = scene(600);
    camera.lookAt(0, 0, 0);
    camera.updateProjectionMatrix();
    camera.updateMatrixWorld();
    const rnd = random(5);
    const raycaster = new Raycaster();
    let hitRays = 0;
    for (let i = 0; i < 150; i++) {
      raycaster.setFromCamera(new Vector2(rnd() * 2 - 1, rnd() * 2 - 1), camera);
      const { theirs, ours } = both(mesh, raycaster);
      expect(ours).toEqual(theirs);
      if (theirs.length > 0) hitRays++;
    }
    // The rays must test something: many of them cross parts.
    expect(hitRays).toBeGreaterThan(30);
  });

  it("follows instances moved, a group moved and a shorter count after the first pick", () => {
    const mesh = scene(200);
    const raycaster = new Raycaster(new Vector3(0, 0, 50), new Vector3(0, 0, -1));
    const target = new Vector3();
    const m = new Matrix4();
    mesh.getMatrixAt(7, m);
    target.setFromMatrixPosition(m).applyMatrix4(mesh.matrixWorld);
    raycaster.ray.origin.set(target.x, target.y, 50);
    expect(both(mesh, raycaster).ours).toEqual(both(mesh, raycaster).theirs);

    // Another part moved under the same ray, with the matrices marked as changed.
    mesh.getMatrixAt(3, m);
    m.setPosition(new Vector3().setFromMatrixPosition(m).setX(target.x + 150).setY(target.y + 100));
    mesh.setMatrixAt(3, m);
    mesh.instanceMatrix.needsUpdate = true;
    let result = both(mesh, raycaster);
    expect(result.ours).toEqual(result.theirs);
    expect(result.ours.map((h) => h[0])).toContain(3);

    // The group moved: the kept spheres are stale and must not be used.
    mesh.parent!.position.x += 40;
    mesh.parent!.updateMatrixWorld(true);
    raycaster.ray.origin.x += 40;
    result = both(mesh, raycaster);
    expect(result.ours).toEqual(result.theirs);

    mesh.count = 5;
    result = both(mesh, raycaster);
    expect(result.ours).toEqual(result.theirs);
  });
});
