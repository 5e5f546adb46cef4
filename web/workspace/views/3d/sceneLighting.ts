// The 3D view's lights, and their diffuse shading worked out once per vertex. The lights are
// fixed in the world and every face is flat, so a face's diffuse colour never changes while the
// camera moves: storing it as a vertex colour draws the same picture as a lit material, without
// the per-pixel lighting that software GL (llvmpipe, SwiftShader) spends most of a frame on.
import { BufferAttribute, type BufferGeometry, type Color } from "three";

export const AMBIENT_INTENSITY = 0.5;
export const DIRECTIONAL_LIGHTS: readonly { position: [number, number, number]; intensity: number }[] = [
  { position: [10, 10, 20], intensity: 1 },
  { position: [-10, -10, -10], intensity: 0.5 },
];

const LIGHT_DIRECTIONS = DIRECTIONAL_LIGHTS.map(({ position: [x, y, z], intensity }) => {
  const length = Math.hypot(x, y, z);
  return { x: x / length, y: y / length, z: z / length, intensity };
});

/**
 * How bright a face with unit normal (nx, ny, nz) is: the ambient light plus each directional
 * light by the cosine of its angle, over π, as three.js's diffuse (Lambert) term has it.
 */
export function diffuseShade(nx: number, ny: number, nz: number): number {
  let sum = AMBIENT_INTENSITY;
  for (const l of LIGHT_DIRECTIONS) sum += l.intensity * Math.max(0, nx * l.x + ny * l.y + nz * l.z);
  return sum / Math.PI;
}

/** One shade per vertex from the geometry's normals (world directions). */
export function vertexShades(normals: ArrayLike<number>): Float32Array {
  const shades = new Float32Array(normals.length / 3);
  for (let v = 0; v < shades.length; v++) shades[v] = diffuseShade(normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]);
  return shades;
}

/** Writes colour × shade of every vertex in [from, to) into an RGB array (linear colour). */
export function paintShaded(colors: Float32Array, shades: Float32Array, color: Color, from = 0, to = shades.length): void {
  for (let v = from; v < to; v++) {
    const s = shades[v];
    colors[3 * v] = color.r * s;
    colors[3 * v + 1] = color.g * s;
    colors[3 * v + 2] = color.b * s;
  }
}

/** Gives a geometry whose normals are world directions a "color" attribute of its shaded colour. */
export function shadeGeometry(geometry: BufferGeometry, color: Color): BufferGeometry {
  const normals = geometry.getAttribute("normal");
  const shades = vertexShades(normals.array);
  const colors = new Float32Array(3 * shades.length);
  paintShaded(colors, shades, color);
  geometry.setAttribute("color", new BufferAttribute(colors, 3));
  return geometry;
}
