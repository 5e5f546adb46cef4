// The 3D view's scene as a mesh file: every board solid and every component instance baked into
// plain meshes in world coordinates, written as ASCII STL or OBJ and handed over as a download.
import { saveAs } from "file-saver";
import { Group, InstancedMesh, Matrix4, Mesh, type BufferGeometry, type Object3D } from "three";
import { OBJExporter } from "three/examples/jsm/exporters/OBJExporter.js";
import { STLExporter } from "three/examples/jsm/exporters/STLExporter.js";

import { getDownloadsDirectory, openFolder } from "@/shell/bridge";
import { toast } from "@/shell/toast";

import { DRAWN_COPY } from "./bakedInstances";

/** A mirroring matrix turns triangles inside out; swap two corners so normals face outwards again. */
function keepOutwardWinding(geometry: BufferGeometry, matrix: Matrix4): BufferGeometry {
  if (matrix.determinant() >= 0) return geometry;
  const index = geometry.getIndex();
  if (index) {
    for (let k = 0; k + 2 < index.count; k += 3) {
      const b = index.getX(k + 1);
      index.setX(k + 1, index.getX(k + 2));
      index.setX(k + 2, b);
    }
    return geometry;
  }
  for (const attribute of Object.values(geometry.attributes)) {
    const size = attribute.itemSize;
    const array = attribute.array as Float32Array;
    for (let v = 0; v + 2 < attribute.count; v += 3) {
      for (let c = 0; c < size; c++) {
        const a = (v + 1) * size + c;
        const b = (v + 2) * size + c;
        const t = array[a];
        array[a] = array[b];
        array[b] = t;
      }
    }
  }
  return geometry;
}

/** Whether every vertex of the geometry is a finite point. */
function hasFinitePositions(geometry: BufferGeometry): boolean {
  const position = geometry.getAttribute("position");
  if (!position) return true;
  const array = position.array;
  for (let i = 0; i < array.length; i++) if (!Number.isFinite(array[i])) return false;
  return true;
}

/** The mesh in world coordinates; null when a vertex is not finite there (the file would say NaN). */
function bakedMesh(geometry: BufferGeometry, matrix: Matrix4): Mesh | null {
  const copy = geometry.clone().applyMatrix4(matrix);
  if (!hasFinitePositions(copy)) {
    copy.dispose();
    return null;
  }
  return new Mesh(keepOutwardWinding(copy, matrix));
}

/**
 * Plain world-space meshes of everything visible below `root`, or null without a root. A mesh
 * with a vertex that is not finite is left out and counted in the group's `userData.leftOut`.
 */
export function bakeVisibleMeshes(root: Object3D | null): Group | null {
  if (!root) return null;
  root.updateMatrixWorld(true);
  const baked = new Group();
  let leftOut = 0;
  const add = (mesh: Mesh | null) => (mesh ? baked.add(mesh) : leftOut++);
  const instance = new Matrix4();
  const world = new Matrix4();
  root.traverse((object) => {
    // A drawn copy of instances is the instanced mesh beside it once more.
    if (!object.visible || object.userData[DRAWN_COPY]) return;
    if (object instanceof InstancedMesh) {
      for (let k = 0; k < object.count; k++) {
        object.getMatrixAt(k, instance);
        add(bakedMesh(object.geometry, world.multiplyMatrices(object.matrixWorld, instance)));
      }
    } else if (object instanceof Mesh) {
      add(bakedMesh(object.geometry, object.matrixWorld));
    }
  });
  baked.userData.leftOut = leftOut;
  return baked;
}

function releaseBaked(group: Group): void {
  group.traverse((object) => {
    if (object instanceof Mesh) object.geometry.dispose();
  });
}

export function sceneToStl(group: Group): string {
  return new STLExporter().parse(group, { binary: false }) as string;
}

export function sceneToObj(group: Group): string {
  return new OBJExporter().parse(group);
}

async function announceDownload(fileName: string, leftOut: number): Promise<void> {
  if (leftOut > 0) {
    toast.warning("3D model export", { description: `${leftOut} mesh(es) whose position is not a finite number were left out of ${fileName}.` });
  }
  let folder: string | null = null;
  try {
    folder = (await getDownloadsDirectory()) || null;
  } catch {
    folder = null;
  }
  if (folder) {
    const path = folder;
    toast.success("3D model export complete", {
      description: `${fileName} download started. Path: ${path}`,
      action: { label: "Open folder", onClick: () => void openFolder(path).catch(() => undefined) },
    });
  } else {
    toast.success("3D model export complete", { description: `${fileName} download started.` });
  }
}

interface ModelFormat {
  fileName: string;
  label: string;
  write: (group: Group) => string;
}

export const STL_FORMAT: ModelFormat = { fileName: "pcb_model.stl", label: "STL", write: sceneToStl };
export const OBJ_FORMAT: ModelFormat = { fileName: "pcb_model.obj", label: "OBJ", write: sceneToObj };

export async function exportSceneAs(root: Object3D | null, format: ModelFormat): Promise<void> {
  const baked = bakeVisibleMeshes(root);
  if (!baked) {
    console.error("Preview model not available for export");
    return;
  }
  try {
    const blob = new Blob([format.write(baked)], { type: "text/plain" });
    saveAs(blob, format.fileName);
    await announceDownload(format.fileName, Number(baked.userData.leftOut) || 0);
  } catch (error) {
    console.error(`${format.label} export failed:`, error);
    toast.error(`${format.label} export failed`, { description: error instanceof Error ? error.message : String(error) });
  } finally {
    releaseBaked(baked);
  }
}
