"use client";
// Components in 3D: one instanced mesh per footprint shape (the parts whose loops are alike share
// one, and every box-shaped part shares another), per-instance matrices and colours rewritten in
// place.
import { Html } from "@react-three/drei";
import { useThree, type ThreeEvent } from "@react-three/fiber";
import { useLayoutEffect, useMemo, useRef } from "react";
import { Color, DoubleSide, Euler, InstancedMesh, Matrix4, Quaternion, Vector3 } from "three";

import {
  componentHeightMm,
  isTopBoardSide,
  resolveComponent3dOrientation,
  resolveComponent3dPlacement,
  resolveComponentPlanarSize,
  usesIdfFootprintPlacement,
} from "@/project/placement";
import type { ResolvedComponent } from "@/project/types";

import { BOTTOM_SIDE_COLOR, SELECTED_COLOR, TOP_SIDE_COLOR } from "../geometry/heatmap";
import { useSourceFormatOf } from "../sourceFormatOf";
import { bakedGeometryFor, bakeInstanceColors, bakeInstancePlacements, DRAWN_COPY } from "./bakedInstances";
import { keepInstanceSpheres, raycastInstances } from "./instanceRaycast";
import { buildFootprintShape, DEFAULT_BOX_LOOP, extrudeShape } from "./outlineShapes";

export const DEFAULT_BOX_KEY = "DEFAULT_BOX";
/** Clicks after more than this many pixels of pointer travel were drags, not picks. */
export const CLICK_TRAVEL_PX = 2;

function hasGeometry(c: ResolvedComponent): boolean {
  return Array.isArray(c.part.geometry) && c.part.geometry.length > 0;
}

export function geometryKeyOf(c: ResolvedComponent): string {
  return hasGeometry(c) ? c.instance.partId : DEFAULT_BOX_KEY;
}

/**
 * Groups the components drawn with the same shape, in order of first appearance: the box-shaped
 * ones under DEFAULT_BOX_KEY, the others by their part's footprint loops, so parts whose loops are
 * alike (a board's hundreds of resistor part numbers on one package) share one group. Each draw of
 * a group costs the same however many instances it holds: software GL spent most of an orbit's
 * frame on one draw per part.
 */
export function groupByGeometryKey(components: readonly ResolvedComponent[]): Map<string, ResolvedComponent[]> {
  const groups = new Map<string, ResolvedComponent[]>();
  const shapeOfPart = new Map<string, string>();
  for (const c of components) {
    let key = geometryKeyOf(c);
    if (key !== DEFAULT_BOX_KEY) {
      let shape = shapeOfPart.get(key);
      if (shape === undefined) {
        shape = "loops:" + JSON.stringify(c.part.geometry);
        shapeOfPart.set(key, shape);
      }
      key = shape;
    }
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
  const p = resolveComponent3dPlacement(i.side, componentHeightMm(i, c.part), boardThickness);
  const o = resolveComponent3dOrientation(i.side, i.rotation, sourceFormat);
  const withGeometry = hasGeometry(c);
  const planar = resolveComponentPlanarSize(c.part.lengthMm, c.part.widthMm);
  const z = !p.isTop && usesIdfFootprintPlacement(sourceFormat) ? p.minZMm : p.baseZMm;
  _position.set(i.x, i.y, z);
  _quaternion.setFromEuler(_euler.set(o.rotationX, 0, o.rotationZ, "XYZ"));
  _scale.set((withGeometry ? 1 : planar.lengthMm / 2) * o.scaleXSign, withGeometry ? 1 : planar.widthMm / 2, p.heightMm);
  return target.compose(_position, _quaternion, _scale);
}

interface GroupProps {
  geometryKey: string;
  components: ResolvedComponent[];
  selectedComponent: ResolvedComponent | null;
  selectedKeySet: ReadonlySet<string>;
  onComponentSelect: (component: ResolvedComponent | null) => void;
  boardThickness: number;
  sourceFormat: string | undefined;
}

const _matrix = new Matrix4();
const _color = new Color();
const COLORS = { selected: new Color(SELECTED_COLOR), top: new Color(TOP_SIDE_COLOR), bottom: new Color(BOTTOM_SIDE_COLOR) };

export function InstancedComponentGroup({ geometryKey, components, selectedComponent, selectedKeySet, onComponentSelect, boardThickness, sourceFormat }: GroupProps) {
  const invalidate = useThree((s) => s.invalidate);
  // The label's element is hung on the element the events connect to; mounted before that, it
  // is moved once the events connect, and the unmount React defers then empties the new label.
  const eventsConnected = useThree((s) => s.events.connected !== undefined);
  const meshRef = useRef<InstancedMesh>(null);
  const geometry = useMemo(() => {
    const loops = geometryKey === DEFAULT_BOX_KEY ? [DEFAULT_BOX_LOOP] : (components[0].part.geometry ?? []);
    return extrudeShape(buildFootprintShape(loops), 1);
  }, [geometryKey, components]);
  useLayoutEffect(() => () => geometry.dispose(), [geometry]);

  // What the view draws: the instances written out as one geometry (see bakedInstances.ts). The
  // instanced mesh stays the model that picking, the camera fit and the export read; its own
  // material is not drawn.
  const baked = useMemo(() => bakedGeometryFor(geometry, components.length), [geometry, components.length]);
  useLayoutEffect(() => () => baked.dispose(), [baked]);

  useLayoutEffect(() => {
    const mesh = meshRef.current;
    if (!mesh) return;
    components.forEach((c, k) => mesh.setMatrixAt(k, componentMatrix(c, boardThickness, sourceFormat, _matrix)));
    mesh.instanceMatrix.needsUpdate = true;
    mesh.computeBoundingBox();
    mesh.computeBoundingSphere();
    bakeInstancePlacements(mesh, baked);
    invalidate();
    // Off the commit that placed them: the first press after it then finds the spheres ready.
    const later = setTimeout(() => keepInstanceSpheres(mesh), 0);
    return () => clearTimeout(later);
  }, [components, baked, boardThickness, sourceFormat, invalidate]);

  useLayoutEffect(() => {
    const mesh = meshRef.current;
    if (!mesh) return;
    components.forEach((c, k) => {
      const color = selectedKeySet.has(c.instance.refDes)
        ? COLORS.selected
        : isTopBoardSide(c.instance.side)
          ? COLORS.top
          : COLORS.bottom;
      mesh.setColorAt(k, _color.copy(color));
    });
    if (mesh.instanceColor) mesh.instanceColor.needsUpdate = true;
    bakeInstanceColors(mesh, baked);
    // Frames are drawn on demand: a rewrite made here shows with the next one.
    invalidate();
  }, [components, baked, selectedKeySet, invalidate]);

  const onClick = (e: ThreeEvent<MouseEvent>) => {
    e.stopPropagation();
    if (e.delta > CLICK_TRAVEL_PX || e.instanceId === undefined) return;
    const c = components[e.instanceId];
    if (c) onComponentSelect(c);
  };

  // A double-click or right-click on a part keeps the selection: stopped here, it never reaches
  // the board under the part, whose handler clears.
  const keepSelection = (e: ThreeEvent<MouseEvent>) => e.stopPropagation();

  const focusedRefDes = selectedComponent?.instance.refDes;
  const focused = focusedRefDes === undefined ? null : (components.find((c) => c.instance.refDes === focusedRefDes) ?? null);
  const label = useMemo(() => {
    if (!focused) return null;
    const p = resolveComponent3dPlacement(focused.instance.side, componentHeightMm(focused.instance, focused.part), boardThickness);
    const z = p.isTop ? p.maxZMm + 0.5 : p.minZMm - 0.5;
    return { position: [focused.instance.x, focused.instance.y, z] as [number, number, number], text: focused.instance.refDes };
  }, [focused, boardThickness]);

  return (
    <>
      <instancedMesh
        key={components.length}
        ref={meshRef}
        args={[geometry, undefined, components.length]}
        // A click tests the press's ray against the parts: only those near it.
        raycast={raycastInstances}
        onClick={onClick}
        onDoubleClick={keepSelection}
        onContextMenu={keepSelection}
      >
        <meshStandardMaterial roughness={0.8} opacity={0.9} transparent side={DoubleSide} visible={false} />
      </instancedMesh>
      <mesh geometry={baked} userData={{ [DRAWN_COPY]: true }}>
        {/* Both faces in one pass: a transparent double-sided material otherwise draws every part twice. */}
        <meshStandardMaterial roughness={0.8} opacity={0.9} transparent side={DoubleSide} forceSinglePass vertexColors />
      </mesh>
      {label && eventsConnected && (
        // Kept low: the view's own stacking context holds it under every dialog and menu.
        <Html position={label.position} center zIndexRange={[1, 0]} style={{ pointerEvents: "none" }}>
          <div className="rounded bg-black/75 px-1.5 py-0.5 text-[11px] whitespace-nowrap text-white">{label.text}</div>
        </Html>
      )}
    </>
  );
}

interface InstancesProps {
  components: readonly ResolvedComponent[];
  selectedComponent: ResolvedComponent | null;
  selectedRefDes: readonly string[];
  onComponentSelect: (component: ResolvedComponent | null) => void;
  boardThickness: number;
}

export function ComponentInstances({ components, selectedComponent, selectedRefDes, onComponentSelect, boardThickness }: InstancesProps) {
  const sourceFormat = useSourceFormatOf(components);
  const groups = useMemo(() => [...groupByGeometryKey(components)], [components]);
  const selectedKeySet = useMemo(() => new Set(selectedRefDes), [selectedRefDes]);
  return (
    <>
      {groups.map(([key, list]) => (
        <InstancedComponentGroup
          key={key}
          geometryKey={key}
          components={list}
          selectedComponent={selectedComponent}
          selectedKeySet={selectedKeySet}
          onComponentSelect={onComponentSelect}
          boardThickness={boardThickness}
          sourceFormat={sourceFormat}
        />
      ))}
    </>
  );
}
