// Picking an instanced mesh without testing every instance. The library's own raycast builds each
// instance's world matrix and bounding sphere on every pointer press: for the 10,000 parts of a
// large board that held the press for 10-35 ms, in front of a drag's first frame. Here the
// instances' world spheres are kept between presses, and only the instances whose sphere lies
// near the ray go through the library's per-instance test, which gives the same hits: that test
// itself starts by rejecting every instance whose sphere the ray's line misses. No React.
import { InstancedMesh, Matrix4, Mesh, Sphere, type Intersection, type Raycaster } from "three";

interface SphereCache {
  matrixVersion: number;
  count: number;
  world: Float64Array;
  shape: Sphere;
  /** x, y, z and radius of each instance's world bounding sphere. */
  spheres: Float64Array;
}

const caches = new WeakMap<InstancedMesh, SphereCache>();
const _instance = new Matrix4();
const _world = new Matrix4();
const _sphere = new Sphere();
const _single = new Mesh();
const _hits: Intersection[] = [];

function instanceSpheres(mesh: InstancedMesh): Float64Array {
  const geometry = mesh.geometry;
  if (geometry.boundingSphere === null) geometry.computeBoundingSphere();
  const shape = geometry.boundingSphere!;
  const world = mesh.matrixWorld.elements;
  const cached = caches.get(mesh);
  if (
    cached &&
    cached.matrixVersion === mesh.instanceMatrix.version &&
    cached.count === mesh.count &&
    cached.shape.equals(shape) &&
    world.every((v, k) => v === cached.world[k])
  ) {
    return cached.spheres;
  }
  const spheres = new Float64Array(mesh.count * 4);
  for (let k = 0; k < mesh.count; k++) {
    mesh.getMatrixAt(k, _instance);
    _world.multiplyMatrices(mesh.matrixWorld, _instance);
    _sphere.copy(shape).applyMatrix4(_world);
    spheres[k * 4] = _sphere.center.x;
    spheres[k * 4 + 1] = _sphere.center.y;
    spheres[k * 4 + 2] = _sphere.center.z;
    spheres[k * 4 + 3] = _sphere.radius;
  }
  caches.set(mesh, { matrixVersion: mesh.instanceMatrix.version, count: mesh.count, world: Float64Array.from(world), shape: shape.clone(), spheres });
  return spheres;
}

/**
 * Works out the instances' world spheres ahead of the first press (after the frame that placed
 * them): a first press then tests only the ray.
 */
export function keepInstanceSpheres(mesh: InstancedMesh): void {
  mesh.updateWorldMatrix(true, false);
  instanceSpheres(mesh);
}

/**
 * The raycast of an instanced mesh (set as its `raycast`), with the hits, their order and their
 * fields of the library's own. Call with the mesh as `this`.
 */
export function raycastInstances(this: InstancedMesh, raycaster: Raycaster, intersects: Intersection[]): void {
  if (this.material === undefined) return;
  if (this.boundingSphere === null) this.computeBoundingSphere();
  _sphere.copy(this.boundingSphere!).applyMatrix4(this.matrixWorld);
  if (!raycaster.ray.intersectsSphere(_sphere)) return;

  const spheres = instanceSpheres(this);
  const { origin, direction } = raycaster.ray;
  _single.geometry = this.geometry;
  _single.material = this.material;
  for (let k = 0; k < this.count; k++) {
    const vx = spheres[k * 4] - origin.x;
    const vy = spheres[k * 4 + 1] - origin.y;
    const vz = spheres[k * 4 + 2] - origin.z;
    const along = vx * direction.x + vy * direction.y + vz * direction.z;
    const lengthSq = vx * vx + vy * vy + vz * vz;
    const radius = spheres[k * 4 + 3];
    // The squared distance of the sphere's centre from the ray's line; the margin keeps every
    // instance the library's own test (the same sum in another order) might let through.
    if (lengthSq - along * along > radius * radius + 1e-9 * (lengthSq + radius * radius) + 1e-9) continue;
    this.getMatrixAt(k, _instance);
    _world.multiplyMatrices(this.matrixWorld, _instance);
    _single.matrixWorld = _world;
    _single.raycast(raycaster, _hits);
    for (const hit of _hits) {
      hit.instanceId = k;
      hit.object = this;
      intersects.push(hit);
    }
    _hits.length = 0;
  }
}
