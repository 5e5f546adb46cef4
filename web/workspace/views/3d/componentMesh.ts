// Every component body of the 3D view in one triangle mesh: each footprint shape is extruded once
// per geometry key, then copied into place for each component with its instance matrix. Software
// GL (SwiftShader, llvmpipe) is what draws this view without a GPU, and its frame time follows
// the triangle count: it handles an instanced draw one instance at a time, and it spends as much
// on a triangle facing away as on one facing the camera. So the bodies are one mesh, and its
// triangles are binned by face direction: with the orthographic camera a direction faces away
// everywhere on screen or nowhere, so each frame draws only the bins that face the camera, half
// the triangles. Picking tests each body's box, then its own triangles. No React.
import {
  Box3,
  BufferAttribute,
  BufferGeometry,
  Color,
  Euler,
  ExtrudeGeometry,
  Matrix3,
  Matrix4,
  Quaternion,
  Ray,
  Vector3,
  type Intersection,
  type Object3D,
  type Raycaster,
} from "three";
import { mergeVertices } from "three/examples/jsm/utils/BufferGeometryUtils.js";

import {
  isTopBoardSide,
  resolveComponent3dOrientation,
  resolveComponent3dPlacement,
  resolveComponentPlanarSize,
  usesIdfFootprintPlacement,
} from "@/project/placement";
import type { ResolvedComponent } from "@/project/types";

import { BOTTOM_SIDE_COLOR, SELECTED_COLOR, TOP_SIDE_COLOR } from "../geometry/heatmap";
import type { LoopPoint } from "../geometry/loops";
import { buildFootprintShape, DEFAULT_BOX_LOOP } from "./outlineShapes";
import { paintShaded, vertexShades } from "./sceneLighting";

export const DEFAULT_BOX_KEY = "DEFAULT_BOX";

function hasGeometry(c: ResolvedComponent): boolean {
  return Array.isArray(c.part.geometry) && c.part.geometry.length > 0;
}

/** The part's id when its part has geometry loops; every part without shares one box. */
export function geometryKeyOf(c: ResolvedComponent): string {
  return hasGeometry(c) ? c.instance.partId : DEFAULT_BOX_KEY;
}

/** Groups by geometry key in order of first appearance. */
export function groupByGeometryKey(components: readonly ResolvedComponent[]): Map<string, ResolvedComponent[]> {
  const groups = new Map<string, ResolvedComponent[]>();
  for (const c of components) {
    const key = geometryKeyOf(c);
    const list = groups.get(key);
    if (list) list.push(c);
    else groups.set(key, [c]);
  }
  return groups;
}

const _position = new Vector3();
const _quaternion = new Quaternion();
const _euler = new Euler();
const _scale = new Vector3();

/** The instance matrix: mirror, turn about z then x, stand on the board face, height in z. */
export function componentMatrix(c: ResolvedComponent, boardThickness: number, sourceFormat: string | undefined, target = new Matrix4()): Matrix4 {
  const i = c.instance;
  const p = resolveComponent3dPlacement(i.side, c.part.heightMm, boardThickness);
  const o = resolveComponent3dOrientation(i.side, i.rotation, sourceFormat);
  const withGeometry = hasGeometry(c);
  const planar = resolveComponentPlanarSize(c.part.lengthMm, c.part.widthMm);
  const z = !p.isTop && usesIdfFootprintPlacement(sourceFormat) ? p.minZMm : p.baseZMm;
  _position.set(i.x, i.y, z);
  _quaternion.setFromEuler(_euler.set(o.rotationX, 0, o.rotationZ, "XYZ"));
  _scale.set((withGeometry ? 1 : planar.lengthMm / 2) * o.scaleXSign, withGeometry ? 1 : planar.widthMm / 2, p.heightMm);
  return target.compose(_position, _quaternion, _scale);
}

/** The shape each geometry key extrudes to (z 0..1), indexed, in the part's own frame. */
interface Footprint {
  positions: ArrayLike<number>;
  normals: ArrayLike<number>;
  index: ArrayLike<number>;
}

/** Triangles [start, start + count) of the drawn index share the face direction `normal` (null: mixed). */
export interface FaceBin {
  normal: [number, number, number] | null;
  start: number;
  count: number;
}

export interface ComponentMesh {
  /** Positions, normals, shaded colours and the triangle index (by face bin), in the scene group's frame. */
  geometry: BufferGeometry;
  bins: FaceBin[];
  /** Every body's triangles, component by component (for picking). */
  triangles: Uint32Array;
  /** The diffuse shade of every vertex (see sceneLighting). */
  shades: Float32Array;
  /** Component k owns vertices [vertexStart[k], vertexStart[k + 1]) and likewise index entries. */
  vertexStart: Uint32Array;
  indexStart: Uint32Array;
  /** Component k's bounding box: min x, y, z then max x, y, z at 6k. */
  boxes: Float32Array;
}

function footprintOf(c: ResolvedComponent): Footprint {
  const loops: readonly (readonly LoopPoint[])[] = hasGeometry(c) ? c.part.geometry! : [DEFAULT_BOX_LOOP];
  const extruded = new ExtrudeGeometry(buildFootprintShape(loops), { depth: 1, bevelEnabled: false });
  extruded.deleteAttribute("uv");
  const indexed = mergeVertices(extruded);
  extruded.dispose();
  const footprint = {
    positions: indexed.getAttribute("position").array,
    normals: indexed.getAttribute("normal").array,
    index: indexed.getIndex()!.array,
  };
  indexed.dispose();
  return footprint;
}

const _normalMatrix = new Matrix3();

/**
 * Builds the mesh of `components` (in this order) from each one's footprint (by geometry key) and
 * instance matrix. A mirroring matrix has its triangles turned back so every face points outward.
 */
export function buildComponentMesh(components: readonly ResolvedComponent[], boardThickness: number, sourceFormat: string | undefined): ComponentMesh {
  const footprints = new Map<string, Footprint>();
  const used: Footprint[] = [];
  const vertexStart = new Uint32Array(components.length + 1);
  const indexStart = new Uint32Array(components.length + 1);
  components.forEach((c, k) => {
    const key = geometryKeyOf(c);
    let footprint = footprints.get(key);
    if (!footprint) footprints.set(key, (footprint = footprintOf(c)));
    used.push(footprint);
    vertexStart[k + 1] = vertexStart[k] + footprint.positions.length / 3;
    indexStart[k + 1] = indexStart[k] + footprint.index.length;
  });

  const vertexCount = vertexStart[components.length];
  const positions = new Float32Array(3 * vertexCount);
  const normals = new Float32Array(3 * vertexCount);
  const index = new Uint32Array(indexStart[components.length]);
  const boxes = new Float32Array(6 * components.length);
  const matrix = new Matrix4();
  components.forEach((c, k) => {
    const { positions: p, normals: n, index: triangles } = used[k];
    const e = componentMatrix(c, boardThickness, sourceFormat, matrix).elements;
    const m = _normalMatrix.getNormalMatrix(matrix).elements;
    const base = vertexStart[k];
    let minX = Infinity, minY = Infinity, minZ = Infinity, maxX = -Infinity, maxY = -Infinity, maxZ = -Infinity;
    for (let v = 0; v < p.length / 3; v++) {
      const x = p[3 * v], y = p[3 * v + 1], z = p[3 * v + 2];
      const wx = e[0] * x + e[4] * y + e[8] * z + e[12];
      const wy = e[1] * x + e[5] * y + e[9] * z + e[13];
      const wz = e[2] * x + e[6] * y + e[10] * z + e[14];
      const o = 3 * (base + v);
      positions[o] = wx;
      positions[o + 1] = wy;
      positions[o + 2] = wz;
      minX = Math.min(minX, wx), minY = Math.min(minY, wy), minZ = Math.min(minZ, wz);
      maxX = Math.max(maxX, wx), maxY = Math.max(maxY, wy), maxZ = Math.max(maxZ, wz);
      const a = n[3 * v], b = n[3 * v + 1], d = n[3 * v + 2];
      const nx = m[0] * a + m[3] * b + m[6] * d;
      const ny = m[1] * a + m[4] * b + m[7] * d;
      const nz = m[2] * a + m[5] * b + m[8] * d;
      const length = Math.hypot(nx, ny, nz) || 1;
      normals[o] = nx / length;
      normals[o + 1] = ny / length;
      normals[o + 2] = nz / length;
    }
    boxes.set([minX, minY, minZ, maxX, maxY, maxZ], 6 * k);
    const flip = matrix.determinant() < 0;
    for (let t = 0, at = indexStart[k]; t < triangles.length; t += 3, at += 3) {
      index[at] = base + triangles[t];
      index[at + 1] = base + triangles[flip ? t + 2 : t + 1];
      index[at + 2] = base + triangles[flip ? t + 1 : t + 2];
    }
  });

  const geometry = new BufferGeometry();
  geometry.setAttribute("position", new BufferAttribute(positions, 3));
  geometry.setAttribute("normal", new BufferAttribute(normals, 3));
  geometry.setAttribute("color", new BufferAttribute(new Float32Array(3 * vertexCount), 3));
  const { drawn, bins } = binByFaceDirection(index, normals);
  geometry.setIndex(new BufferAttribute(drawn, 1));
  geometry.computeBoundingBox();
  geometry.computeBoundingSphere();
  const mesh = { geometry, bins, triangles: index, shades: vertexShades(normals), vertexStart, indexStart, boxes };
  drawFacingBins(mesh, null);
  return mesh;
}

/** More directions than this (curved footprints, odd rotations) share one bin that is always drawn. */
const MAX_FACE_BINS = 64;
/** Normals in one bin differ by far less than this in any direction's cosine. */
const FACING_MARGIN = 0.01;

/** Reorders the triangles by face direction (the normal of a flat face's first corner, to 1e-3). */
function binByFaceDirection(index: Uint32Array, normals: Float32Array): { drawn: Uint32Array; bins: FaceBin[] } {
  const keyOf = new Map<string, number>();
  const binOfTriangle = new Int32Array(index.length / 3);
  const counts: number[] = [];
  const firsts: number[] = [];
  for (let t = 0; t < binOfTriangle.length; t++) {
    const v = 3 * index[3 * t];
    const key = `${Math.round(normals[v] * 1000)},${Math.round(normals[v + 1] * 1000)},${Math.round(normals[v + 2] * 1000)}`;
    let bin = keyOf.get(key);
    if (bin === undefined) {
      keyOf.set(key, (bin = counts.length));
      counts.push(0);
      firsts.push(v);
    }
    counts[bin]++;
    binOfTriangle[t] = bin;
  }
  // The largest directions get bins of their own, the rest one mixed bin.
  const order = counts.map((_, bin) => bin).sort((a, b) => counts[b] - counts[a]);
  const slot = new Int32Array(counts.length);
  const kept = Math.min(order.length, MAX_FACE_BINS);
  order.forEach((bin, k) => (slot[bin] = Math.min(k, kept)));
  const bins: FaceBin[] = [];
  for (let k = 0; k <= kept; k++) bins.push({ normal: null, start: 0, count: 0 });
  order.slice(0, kept).forEach((bin, k) => {
    const v = firsts[bin];
    bins[k].normal = [normals[v], normals[v + 1], normals[v + 2]];
  });
  for (let t = 0; t < binOfTriangle.length; t++) bins[slot[binOfTriangle[t]]].count += 3;
  for (let k = 1; k < bins.length; k++) bins[k].start = bins[k - 1].start + bins[k - 1].count;
  const fill = bins.map((b) => b.start);
  const drawn = new Uint32Array(index.length);
  for (let t = 0; t < binOfTriangle.length; t++) {
    const at = fill[slot[binOfTriangle[t]]];
    drawn.set(index.subarray(3 * t, 3 * t + 3), at);
    fill[slot[binOfTriangle[t]]] = at + 3;
  }
  return { drawn, bins: bins.filter((b) => b.count > 0) };
}

/**
 * Draws only the bins that can face an orthographic camera looking along `view` (a unit vector),
 * as few ranges of the index as possible; every bin when `view` is null.
 */
export function drawFacingBins(mesh: ComponentMesh, view: { x: number; y: number; z: number } | null): void {
  const geometry = mesh.geometry;
  geometry.clearGroups();
  let start = -1;
  let end = -1;
  for (const bin of mesh.bins) {
    const n = bin.normal;
    const facing = !view || !n || n[0] * view.x + n[1] * view.y + n[2] * view.z < FACING_MARGIN;
    if (!facing) continue;
    if (bin.start !== end) {
      if (end > start) geometry.addGroup(start, end - start, 0);
      start = bin.start;
    }
    end = bin.start + bin.count;
  }
  if (end > start) geometry.addGroup(start, end - start, 0);
}

const COLORS = { selected: new Color(SELECTED_COLOR), top: new Color(TOP_SIDE_COLOR), bottom: new Color(BOTTOM_SIDE_COLOR) };

/** Amber when selected, else blue on the top side and red on the bottom; marks the colours for upload. */
export function paintComponentMesh(mesh: ComponentMesh, components: readonly ResolvedComponent[], selected: ReadonlySet<string>): void {
  const attribute = mesh.geometry.getAttribute("color") as BufferAttribute;
  const colors = attribute.array as Float32Array;
  components.forEach((c, k) => {
    const color = selected.has(c.instance.refDes) ? COLORS.selected : isTopBoardSide(c.instance.side) ? COLORS.top : COLORS.bottom;
    paintShaded(colors, mesh.shades, color, mesh.vertexStart[k], mesh.vertexStart[k + 1]);
  });
  attribute.needsUpdate = true;
}

const _inverse = new Matrix4();
const _ray = new Ray();
const _a = new Vector3();
const _b = new Vector3();
const _c = new Vector3();
const _hit = new Vector3();
const _nearest = new Vector3();
const _box = new Box3();

/**
 * The nearest hit on each body the ray passes through, as an intersection whose `instanceId` is
 * the component's index. Written to stand in for `object.raycast`.
 */
export function raycastComponentMesh(object: Object3D, mesh: ComponentMesh, raycaster: Raycaster, intersects: Intersection[]): void {
  _ray.copy(raycaster.ray).applyMatrix4(_inverse.copy(object.matrixWorld).invert());
  const positions = mesh.geometry.getAttribute("position").array as Float32Array;
  const index = mesh.triangles;
  const corner = (target: Vector3, v: number) => target.set(positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]);
  const count = mesh.vertexStart.length - 1;
  for (let k = 0; k < count; k++) {
    const b = mesh.boxes;
    _box.min.set(b[6 * k], b[6 * k + 1], b[6 * k + 2]);
    _box.max.set(b[6 * k + 3], b[6 * k + 4], b[6 * k + 5]);
    if (!_ray.intersectsBox(_box)) continue;
    let best = Infinity;
    let face = -1;
    for (let t = mesh.indexStart[k]; t < mesh.indexStart[k + 1]; t += 3) {
      if (!_ray.intersectTriangle(corner(_a, index[t]), corner(_b, index[t + 1]), corner(_c, index[t + 2]), false, _hit)) continue;
      const distance = _hit.applyMatrix4(object.matrixWorld).distanceTo(raycaster.ray.origin);
      if (distance < best && distance >= raycaster.near && distance <= raycaster.far) {
        best = distance;
        face = t / 3;
        _nearest.copy(_hit);
      }
    }
    if (face >= 0) intersects.push({ distance: best, point: _nearest.clone(), object, instanceId: k, faceIndex: face });
  }
}
