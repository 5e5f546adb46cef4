"use client";
// Components in 3D: every body in one mesh (see componentMesh), rebuilt when the component list
// changes, its colours rewritten in place when the selection changes, and the focused
// component's refDes as a label over it.
import { Html } from "@react-three/drei";
import { useFrame, useThree, type ThreeEvent } from "@react-three/fiber";
import { useLayoutEffect, useMemo } from "react";
import { MeshBasicMaterial, OrthographicCamera, Vector3, type Intersection, type Mesh, type Raycaster } from "three";

import { useWorkspaceStore } from "@/project/store";
import { resolveComponent3dPlacement } from "@/project/placement";
import type { ResolvedComponent } from "@/project/types";

import { buildComponentMesh, drawFacingBins, paintComponentMesh, raycastComponentMesh } from "./componentMesh";

export { componentMatrix, DEFAULT_BOX_KEY, geometryKeyOf, groupByGeometryKey } from "./componentMesh";

/** Clicks after more than this many pixels of pointer travel were drags, not picks. */
export const CLICK_TRAVEL_PX = 2;

const _view = new Vector3();

interface InstancesProps {
  components: readonly ResolvedComponent[];
  selectedComponent: ResolvedComponent | null;
  selectedRefDes: readonly string[];
  onComponentSelect: (component: ResolvedComponent | null) => void;
  boardThickness: number;
}

export function ComponentInstances({ components, selectedComponent, selectedRefDes, onComponentSelect, boardThickness }: InstancesProps) {
  const sourceFormat = useWorkspaceStore((s) => s.pcbProject?.metadata.sourceFormat);
  const invalidate = useThree((s) => s.invalidate);
  const bodies = useMemo(() => buildComponentMesh(components, boardThickness, sourceFormat), [components, boardThickness, sourceFormat]);
  useLayoutEffect(() => () => bodies.geometry.dispose(), [bodies]);
  const selectedKeySet = useMemo(() => new Set(selectedRefDes), [selectedRefDes]);
  // Shaded vertex colours (see sceneLighting); the mesh's groups pick the face bins to draw.
  const materials = useMemo(() => [new MeshBasicMaterial({ vertexColors: true, opacity: 0.9, transparent: true })], []);
  useLayoutEffect(() => () => materials.forEach((m) => m.dispose()), [materials]);

  useFrame(({ camera }) => {
    drawFacingBins(bodies, camera instanceof OrthographicCamera ? camera.getWorldDirection(_view) : null);
  });

  useLayoutEffect(() => {
    paintComponentMesh(bodies, components, selectedKeySet);
    invalidate();
  }, [bodies, components, selectedKeySet, invalidate]);

  const raycast = useMemo(
    () =>
      function (this: Mesh, raycaster: Raycaster, intersects: Intersection[]) {
        raycastComponentMesh(this, bodies, raycaster, intersects);
      },
    [bodies],
  );

  const onClick = (e: ThreeEvent<MouseEvent>) => {
    e.stopPropagation();
    if (e.delta > CLICK_TRAVEL_PX || e.instanceId === undefined) return;
    const c = components[e.instanceId];
    if (c) onComponentSelect(c);
  };

  const focusedRefDes = selectedComponent?.instance.refDes;
  const focused = focusedRefDes === undefined ? null : (components.find((c) => c.instance.refDes === focusedRefDes) ?? null);
  const label = useMemo(() => {
    if (!focused) return null;
    const p = resolveComponent3dPlacement(focused.instance.side, focused.part.heightMm, boardThickness);
    const z = p.isTop ? p.maxZMm + 0.5 : p.minZMm - 0.5;
    return { position: [focused.instance.x, focused.instance.y, z] as [number, number, number], text: focused.instance.refDes };
  }, [focused, boardThickness]);

  return (
    <>
      {components.length > 0 && (
        <mesh geometry={bodies.geometry} material={materials} raycast={raycast} onClick={onClick} />
      )}
      {label && (
        <Html position={label.position} center style={{ pointerEvents: "none" }}>
          <div className="rounded bg-black/75 px-1.5 py-0.5 text-[11px] whitespace-nowrap text-white">{label.text}</div>
        </Html>
      )}
    </>
  );
}
