"use client";
// The board in 3D: a green slab with its cut-outs and drilled holes, the components as blocks on
// their sides of it, an orthographic camera with trackball controls, an axis gizmo, picking and
// camera keys, and the STL and OBJ export. It never changes the project itself.
import { GizmoHelper, GizmoViewport } from "@react-three/drei";
import { Canvas, type ThreeEvent } from "@react-three/fiber";
import { useLayoutEffect, useMemo, useRef } from "react";
import { ExtrudeGeometry, type Group } from "three";

import type { BoardOutlinePoint, ResolvedComponent } from "@/project/types";
import type { LoopPoint } from "@/project/geometry/loops";
import { Button } from "@/shell/ui/controls";

import { CameraKeyControls } from "./CameraKeyControls";
import { CLICK_TRAVEL_PX, ComponentInstances } from "./ComponentInstances";
import { exportSceneAs, OBJ_FORMAT, STL_FORMAT } from "./modelExport";
import { createPressHitEvents } from "./pressHits";
import { buildBoardShapes } from "./outlineShapes";
import { RedrawAfterResize, RenderOnInput } from "./RenderOnInput";
import { ViewTrackball } from "./ViewTrackball";

export interface Board3DViewProps {
  resolvedComponents: readonly ResolvedComponent[];
  boardOutline: readonly BoardOutlinePoint[][];
  drillHoles: readonly { x: number; y: number; dia: number }[];
  pcbThicknessMm?: number;
  onComponentSelect: (component: ResolvedComponent | null) => void;
  selectedComponent: ResolvedComponent | null;
  selectedRefDes?: readonly string[];
  className?: string;
}

const NO_SELECTION: readonly string[] = [];
export const DEFAULT_BOARD_THICKNESS_MM = 1.6;

export function boardThicknessOf(value: number | undefined): number {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : DEFAULT_BOARD_THICKNESS_MM;
}

interface Extent {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

function pointExtent(points: Iterable<{ x: number; y: number }>): Extent | null {
  let e: Extent | null = null;
  for (const p of points) {
    if (!e) e = { minX: p.x, minY: p.y, maxX: p.x, maxY: p.y };
    else {
      e.minX = Math.min(e.minX, p.x);
      e.maxX = Math.max(e.maxX, p.x);
      e.minY = Math.min(e.minY, p.y);
      e.maxY = Math.max(e.maxY, p.y);
    }
  }
  return e;
}

/** Centre of the outline box, board size (outline, else instance positions) and camera distance. */
export function sceneFrame(outline: readonly (readonly LoopPoint[])[], components: readonly ResolvedComponent[]) {
  const outlineExtent = pointExtent(outline.flat());
  const center = outlineExtent ? { x: (outlineExtent.minX + outlineExtent.maxX) / 2, y: (outlineExtent.minY + outlineExtent.maxY) / 2 } : { x: 0, y: 0 };
  const extent = outlineExtent ?? pointExtent(components.map((c) => c.instance));
  const size = extent
    ? { width: Math.max(1, extent.maxX - extent.minX), height: Math.max(1, extent.maxY - extent.minY) }
    : { width: 100, height: 100 };
  return { center, size, viewDistance: 1.4 * Math.max(size.width, size.height) };
}

const VIEW_BACKGROUND = "#dbe0eb";

function BoardMesh({ outline, holes, thickness, onMiss }: { outline: readonly (readonly LoopPoint[])[]; holes: Board3DViewProps["drillHoles"]; thickness: number; onMiss: (e: ThreeEvent<MouseEvent>) => void }) {
  const geometries = useMemo(
    () => buildBoardShapes(outline, holes).map((shape) => new ExtrudeGeometry(shape, { depth: thickness, bevelEnabled: false })),
    [outline, holes, thickness],
  );
  useLayoutEffect(() => () => geometries.forEach((g) => g.dispose()), [geometries]);
  return (
    <>
      {geometries.map((geometry, k) => (
        // The board is not pickable but it hides what lies behind it.
        <mesh key={k} geometry={geometry} onClick={onMiss} onContextMenu={onMiss} onDoubleClick={onMiss}>
          <meshStandardMaterial color="#2f855a" roughness={0.8} opacity={0.9} transparent />
        </mesh>
      ))}
    </>
  );
}

function HelpOverlay({ count, selected, focus }: { count: number; selected: number; focus: ResolvedComponent | null }) {
  const keys: [string, string][] = [
    ["x, y, z", ": Switch View"],
    ["v", ": Selected Front View"],
    ["shift + v", ": Opposite Front View"],
    ["f", ": Reset View"],
    ["esc", ": Clear Selection"],
  ];
  return (
    <div data-testid="view3d-help" className="pointer-events-none absolute top-3 right-3 rounded-md bg-black/60 px-3 py-2 text-[11px] leading-5 text-white">
      <div>Components: {count.toLocaleString()}</div>
      <div>Selected: {selected}</div>
      {focus && <div>Focus: {focus.instance.refDes} ({focus.part.partNumber})</div>}
      <div className="my-1 border-t border-white/30" />
      <div>Click empty area to clear selection</div>
      <div className="my-1 border-t border-white/30" />
      <div>Left Click: Rotate (360°)</div>
      <div>Right Click: Pan</div>
      <div>Scroll: Zoom</div>
      <div>Click Component to Select</div>
      {keys.map(([key, meaning]) => (
        <div key={key}>
          <b>{key}</b>
          {meaning}
        </div>
      ))}
    </div>
  );
}

export function Board3DView(props: Board3DViewProps) {
  const { resolvedComponents, boardOutline, drillHoles, onComponentSelect, selectedComponent, selectedRefDes = NO_SELECTION, className } = props;
  const thickness = boardThicknessOf(props.pcbThicknessMm);
  const frame = useMemo(() => sceneFrame(boardOutline, resolvedComponents), [boardOutline, resolvedComponents]);
  // The first view of a board is fitted; an edit, which leaves the board's frame as it was, is not.
  const fitKey = `${frame.center.x},${frame.center.y},${frame.size.width},${frame.size.height},${thickness}`;
  const sceneRef = useRef<Group>(null);

  const clearOnClick = (e: ThreeEvent<MouseEvent>) => {
    e.stopPropagation();
    if (e.delta <= CLICK_TRAVEL_PX) onComponentSelect(null);
  };

  return (
    // Its own stacking context: nothing drawn over the scene (labels, overlays) rises above the
    // page's dialogs and menus.
    <div data-testid="board-3d-view" className={"relative isolate h-full min-h-0 w-full overflow-hidden " + (className ?? "")} style={{ background: VIEW_BACKGROUND }}>
      <Canvas
        orthographic
        camera={{ position: [50, 50, 50], up: [0, 0, 1], zoom: 5, near: -1000, far: 1000 }}
        // Without a GPU (a plain X server, a headless browser) multisampling costs more than the scene.
        gl={{ antialias: false, alpha: false }}
        onCreated={({ gl }) => gl.setClearColor(VIEW_BACKGROUND)}
        // A frame is drawn when something changed (a camera move, a selection), never while idle.
        frameloop="demand"
        // A drag's first frame does not wait for the ray test a click needs.
        events={createPressHitEvents}
        onPointerMissed={() => onComponentSelect(null)}
        style={{ background: VIEW_BACKGROUND }}
      >
        <ambientLight intensity={0.5} />
        <directionalLight position={[10, 10, 20]} intensity={1} />
        <directionalLight position={[-10, -10, -10]} intensity={0.5} />
        <group ref={sceneRef} position={[-frame.center.x, -frame.center.y, -thickness / 2]}>
          <BoardMesh outline={boardOutline} holes={drillHoles} thickness={thickness} onMiss={clearOnClick} />
          <ComponentInstances
            components={resolvedComponents}
            selectedComponent={selectedComponent}
            selectedRefDes={selectedRefDes}
            onComponentSelect={onComponentSelect}
            boardThickness={thickness}
          />
        </group>
        <ViewTrackball rotateSpeed={1.4} />
        <RenderOnInput />
        <RedrawAfterResize />
        <CameraKeyControls
          selectedComponent={selectedComponent}
          boardCenter={frame.center}
          boardThickness={thickness}
          viewDistance={frame.viewDistance}
          fitRoot={sceneRef}
          fitKey={fitKey}
          onComponentSelect={onComponentSelect}
        />
        <GizmoHelper alignment="bottom-left" margin={[80, 80]}>
          <GizmoViewport axisColors={["#9d4b4b", "#2f7f4f", "#3b5b9d"]} labelColor="white" />
        </GizmoHelper>
      </Canvas>
      <HelpOverlay count={resolvedComponents.length} selected={selectedRefDes.length} focus={selectedComponent} />
      <div className="absolute right-3 bottom-3 rounded-md bg-white/90 p-2 text-neutral-900 shadow-md">
        <div className="mb-1.5 text-xs font-semibold">Export 3D Model</div>
        <div className="flex gap-1.5">
          <Button className="h-7 border-0 bg-blue-600 px-2 text-xs text-white hover:bg-blue-500" onClick={() => void exportSceneAs(sceneRef.current, STL_FORMAT)}>
            Export STL
          </Button>
          <Button className="h-7 border-0 bg-green-600 px-2 text-xs text-white hover:bg-green-500" onClick={() => void exportSceneAs(sceneRef.current, OBJ_FORMAT)}>
            Export OBJ
          </Button>
        </div>
      </div>
    </div>
  );
}
