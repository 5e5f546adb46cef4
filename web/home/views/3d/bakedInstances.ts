// The instances of an instanced mesh written out as one plain geometry: each instance's copy of the
// shape moved by its matrix, its normals turned as the instanced shader turns them, its colour on
// every vertex. Software GL (Mesa's llvmpipe, the desktop window without a GPU) runs its whole
// vertex pipeline once per instance, about 2 us each: 10,000 small parts cost 20 ms a frame drawn
// instanced and a few ms drawn as one geometry. No React.
import { BufferAttribute, BufferGeometry, type InstancedMesh } from "three";

/** The userData flag of a mesh that draws what an instanced mesh holds: not part of the model. */
export const DRAWN_COPY = "drawnCopyOfInstances";

/** A geometry with room for `count` copies of `shape` (position, normal, colour; indexed when it is). */
export function bakedGeometryFor(shape: BufferGeometry, count: number): BufferGeometry {
  const vertices = shape.getAttribute("position").count;
  const baked = new BufferGeometry();
  baked.setAttribute("position", new BufferAttribute(new Float32Array(vertices * count * 3), 3));
  baked.setAttribute("normal", new BufferAttribute(new Float32Array(vertices * count * 3), 3));
  baked.setAttribute("color", new BufferAttribute(new Float32Array(vertices * count * 3), 3));
  const index = shape.getIndex();
  if (index) {
    const indices = vertices * count > 65535 ? new Uint32Array(index.count * count) : new Uint16Array(index.count * count);
    for (let k = 0; k < count; k++) {
      for (let i = 0; i < index.count; i++) indices[k * index.count + i] = index.getX(i) + k * vertices;
    }
    baked.setIndex(new BufferAttribute(indices, 1));
  }
  return baked;
}

/**
 * Writes every instance's moved shape into `baked` (from bakedGeometryFor): positions by the
 * instance matrix, normals by its 3 x 3 part divided by each axis's squared length, as the
 * instanced shader does, so lighting and the faces a mirrored instance turns are the same.
 */
export function bakeInstancePlacements(mesh: InstancedMesh, baked: BufferGeometry): void {
  const shape = mesh.geometry;
  const from = shape.getAttribute("position").array;
  const fromNormal = shape.getAttribute("normal").array;
  const position = baked.getAttribute("position") as BufferAttribute;
  const normal = baked.getAttribute("normal") as BufferAttribute;
  const to = position.array as Float32Array;
  const toNormal = normal.array as Float32Array;
  const vertices = from.length / 3;
  const m = mesh.instanceMatrix.array;
  for (let k = 0; k < mesh.count; k++) {
    const e = k * 16;
    const [a, b, c, d, f, g, h, i, j] = [m[e], m[e + 1], m[e + 2], m[e + 4], m[e + 5], m[e + 6], m[e + 8], m[e + 9], m[e + 10]];
    const [tx, ty, tz] = [m[e + 12], m[e + 13], m[e + 14]];
    const sx = a * a + b * b + c * c || 1;
    const sy = d * d + f * f + g * g || 1;
    const sz = h * h + i * i + j * j || 1;
    for (let v = 0; v < vertices; v++) {
      const src = v * 3;
      const dst = (k * vertices + v) * 3;
      const x = from[src];
      const y = from[src + 1];
      const z = from[src + 2];
      to[dst] = a * x + d * y + h * z + tx;
      to[dst + 1] = b * x + f * y + i * z + ty;
      to[dst + 2] = c * x + g * y + j * z + tz;
      const nx = fromNormal[src] / sx;
      const ny = fromNormal[src + 1] / sy;
      const nz = fromNormal[src + 2] / sz;
      toNormal[dst] = a * nx + d * ny + h * nz;
      toNormal[dst + 1] = b * nx + f * ny + i * nz;
      toNormal[dst + 2] = c * nx + g * ny + j * nz;
    }
  }
  position.needsUpdate = true;
  normal.needsUpdate = true;
  baked.computeBoundingBox();
  baked.computeBoundingSphere();
}

/** Writes every instance's colour onto each vertex of its copy. */
export function bakeInstanceColors(mesh: InstancedMesh, baked: BufferGeometry): void {
  const colors = mesh.instanceColor?.array;
  const attribute = baked.getAttribute("color") as BufferAttribute;
  const to = attribute.array as Float32Array;
  const vertices = mesh.geometry.getAttribute("position").count;
  for (let k = 0; k < mesh.count; k++) {
    const [r, g, b] = colors ? [colors[k * 3], colors[k * 3 + 1], colors[k * 3 + 2]] : [1, 1, 1];
    for (let v = 0; v < vertices; v++) {
      const dst = (k * vertices + v) * 3;
      to[dst] = r;
      to[dst + 1] = g;
      to[dst + 2] = b;
    }
  }
  attribute.needsUpdate = true;
}
