"use client";
// The board seen from the top on one canvas: its own pan and zoom, fitted to the board, coloured
// by side, power or power density, with click and box selection, keys and a context menu. It
// never changes the project: every wish goes out through the callbacks.
import { Maximize, ZoomIn, ZoomOut } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";

import { useWorkspaceStore } from "@/project/store";
import type { BoardOutlinePoint, ResolvedComponent } from "@/project/types";
import { afterNextPaint } from "@/shell/afterNextPaint";
import { IconButton } from "@/shell/ui/controls";

import type { ViewSideFilter } from "../../../project/viewTypes";
import { isViewShortcutIgnored } from "../keys";
import { useSourceFormatOf } from "../sourceFormatOf";
import { useViewShownFlag } from "../viewShown";
import {
  findTopmostComponentAt,
  footprintLoopsByPart,
  selectInBox,
  type FootprintShapeMemo,
  shapeOf,
  zoomToComponentView,
} from "../geometry/footprints";
import { computeHeatmapStats, effectiveBounds, NO_OVERRIDE, type ColorMode, type LegendRangeOverride } from "../geometry/heatmap";
import {
  clampZoom,
  fitViewToPoints,
  INITIAL_VIEW,
  panView,
  screenToBoard,
  wheelZoomFactor,
  zoomAboutPoint,
  type CanvasSize,
  type CanvasViewState,
} from "../geometry/viewTransform";
import { CanvasContextMenu, type CanvasContextMenuActions, type CanvasContextMenuState } from "./CanvasContextMenu";
import { ColorModeMenu } from "./ColorModeMenu";
import { createDrawCaches, drawBoard, type BoardScene } from "./draw";
import { createGestureCache, drawGestureFrame, invalidateGestureCache } from "./gestureFrame";
import { selectionChange } from "./sceneChange";
import { redrawSelection } from "./selectionDraw";
import { HeatmapLegend } from "./HeatmapLegend";
import { copyCanvasImage, saveCanvasImage } from "./previewImage";

export interface Board2DViewProps extends CanvasContextMenuActions {
  resolvedComponents: readonly ResolvedComponent[];
  boardOutline: readonly BoardOutlinePoint[][];
  drillHoles: readonly { x: number; y: number; dia: number }[];
  selectedComponent: ResolvedComponent | null;
  selectedRefDes?: readonly string[];
  sideFilter?: ViewSideFilter;
  onComponentSelect: (component: ResolvedComponent | null) => void;
  onSelectComponents?: (components: readonly ResolvedComponent[], primary?: ResolvedComponent | null) => void;
}

interface SelectionBox {
  startX: number;
  startY: number;
  endX: number;
  endY: number;
}

const NO_SELECTION: readonly string[] = [];
const CLICK_LIMIT_PX = 5;
/** A wheel zoom counts as settled after this long without a wheel event. */
const WHEEL_SETTLE_MS = 150;

/**
 * Chromium copies a composited 2D canvas into a new compositor resource at every commit, drawn or
 * not: about 0.8 ms of each frame for this canvas without a GPU, paid on every frame of a list
 * scroll while the view sits idle. A desynchronized canvas hands the compositor a frame only after
 * it was drawn. Engines without the setting ignore it. Only the first `getContext` call decides
 * the settings, so every call passes them.
 */
const BOARD_CONTEXT_SETTINGS: CanvasRenderingContext2DSettings = { desynchronized: true };

function boardContext(canvas: HTMLCanvasElement): CanvasRenderingContext2D | null {
  return canvas.getContext("2d", BOARD_CONTEXT_SETTINGS);
}

export function Board2DView(props: Board2DViewProps) {
  const {
    resolvedComponents: components,
    boardOutline,
    drillHoles,
    selectedComponent,
    selectedRefDes = NO_SELECTION,
    sideFilter = "all",
    onComponentSelect,
    onSelectComponents,
  } = props;
  const sourceFormat = useSourceFormatOf(components);
  const setViewerCoords = useWorkspaceStore((s) => s.setViewerCoords);

  const containerRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const viewRef = useRef<CanvasViewState>(INITIAL_VIEW);
  const frameRef = useRef<number | null>(null);
  /** Whether the pending frame is a new board's first draw, which waits for a painted frame. */
  const newBoardPending = useRef(false);
  /** Whether the pending frame may be a gesture frame (every request since the last was one). */
  const gestureFrameRef = useRef(true);
  const settleRef = useRef<ReturnType<typeof setTimeout> | null>(null);
  /** The view and size of the last full draw while the canvas still shows it (no gesture frame since). */
  const shownRef = useRef<{ view: CanvasViewState; size: CanvasSize } | null>(null);
  const [size, setSize] = useState<CanvasSize | null>(null);
  const sizeRef = useRef<CanvasSize | null>(null);
  sizeRef.current = size;
  // A hidden view draws nothing and answers no keys; shown again it starts as a new view would
  // (fitted, coloured by side), drawing only if that differs from what its canvas still shows.
  // It hears of a switch in a listener of its own: a switch renders it only when that changes
  // something it shows (a legend or a box taken away).
  const shownFlag = useViewShownFlag();
  const visibleRef = useRef(shownFlag.shown);
  /** A draw asked for while hidden, made when the view is shown again. */
  const drawOwed = useRef(false);

  const [colorMode, setColorMode] = useState<ColorMode>("side");
  const [powerOverride, setPowerOverride] = useState<LegendRangeOverride>(NO_OVERRIDE);
  const [densityOverride, setDensityOverride] = useState<LegendRangeOverride>(NO_OVERRIDE);
  const [box, setBox] = useState<SelectionBox | null>(null);
  const [panning, setPanning] = useState(false);
  const [menu, setMenu] = useState<CanvasContextMenuState | null>(null);
  const pointer = useRef({ dragging: false, pressX: 0, pressY: 0, panning: false, lastX: 0, lastY: 0 });

  // An edit of some instances keeps the other parts' shapes, so their sprites and the pixels the
  // last draw placed are kept; a new board (a new outline) starts the caches afresh.
  const shapeMemo = useMemo<FootprintShapeMemo>(() => new WeakMap(), []);
  const shapes = useMemo(() => footprintLoopsByPart(components, shapeMemo), [components, shapeMemo]);
  const caches = useMemo(() => createDrawCaches(), [boardOutline]);
  const gestureCache = useMemo(() => createGestureCache(caches), [caches]);
  const stats = useMemo(() => computeHeatmapStats(components, sideFilter), [components, sideFilter]);
  const selectedSet = useMemo(() => new Set(selectedRefDes), [selectedRefDes]);
  const power = effectiveBounds(powerOverride, stats.powerMin, stats.powerMax);
  const density = effectiveBounds(densityOverride, stats.densityMin, stats.densityMax);

  const scene: BoardScene = {
    components,
    shapes,
    outline: boardOutline,
    holes: drillHoles,
    selected: selectedSet,
    sideFilter,
    sourceFormat,
    fill: { mode: colorMode, stats, power, density },
  };
  const sceneRef = useRef(scene);
  sceneRef.current = scene;
  /** The scene of the last full draw. */
  const drawnScene = useRef<BoardScene | null>(null);

  const draw = useCallback(() => {
    const canvas = canvasRef.current;
    const current = sizeRef.current;
    if (!canvas || !current) return;
    if (!visibleRef.current) {
      drawOwed.current = true;
      return;
    }
    const ctx = boardContext(canvas);
    invalidateGestureCache(gestureCache);
    shownRef.current = null;
    if (!ctx) return;
    drawBoard(ctx, sceneRef.current, viewRef.current, current, caches);
    drawnScene.current = sceneRef.current;
    shownRef.current = { view: viewRef.current, size: current };
  }, [caches, gestureCache]);

  /** Redraws the parts whose selection changed in place; false when a full draw must follow. */
  const redrawChanged = (changed: readonly string[], scene = sceneRef.current) => {
    if (changed.length === 0) return true;
    const canvas = canvasRef.current;
    const current = sizeRef.current;
    const ctx = canvas && current && boardContext(canvas);
    if (!ctx || !current) return false;
    invalidateGestureCache(gestureCache);
    return redrawSelection(ctx, scene, changed, viewRef.current, current, caches);
  };

  // The page hands the view a new selection only after a render of the whole page that waits for
  // the frame showing the panel; the parts it changes are redrawn as soon as that frame has
  // painted, from the store, and that render then finds them drawn.
  const followSelection = useRef<(selected: readonly string[]) => void>(() => {});
  followSelection.current = (selected) => {
    const drawn = drawnScene.current;
    const shown = shownRef.current;
    if (!drawn || !visibleRef.current || frameRef.current !== null || !shown || shown.size !== sizeRef.current || shown.view !== viewRef.current) return;
    const next = { ...sceneRef.current, selected: new Set(selected) };
    const changed = selectionChange(drawn, next);
    if (!changed || changed.length === 0) return;
    if (redrawChanged(changed, next)) drawnScene.current = next;
  };
  useEffect(() => {
    let cancel: (() => void) | null = null;
    const unsubscribe = useWorkspaceStore.subscribe((state, prev) => {
      if (state.selectedRefDes === prev.selectedRefDes) return;
      cancel?.();
      cancel = afterNextPaint(() => {
        cancel = null;
        followSelection.current(useWorkspaceStore.getState().selectedRefDes);
      });
    });
    return () => {
      unsubscribe();
      cancel?.();
    };
  }, []);

  const drawGesture = useCallback(() => {
    const canvas = canvasRef.current;
    const current = sizeRef.current;
    if (!canvas || !current) return;
    const ctx = boardContext(canvas);
    // The canvas shows the last full frame only while its size is the one it was drawn at.
    const shown = shownRef.current && shownRef.current.size === current ? shownRef.current.view : null;
    shownRef.current = null;
    if (ctx) drawGestureFrame(ctx, sceneRef.current, viewRef.current, current, gestureCache, undefined, shown);
  }, [gestureCache]);

  /**
   * Takes the view at once for the handlers; the drawing follows on the next animation frame.
   * A pan or wheel zoom under way (`gesture`) moves the cached board bitmap instead of drawing.
   * `afterPaint` draws one frame later, so the page's own update paints before a long draw.
   */
  const scheduleView = useCallback(
    (view: CanvasViewState, gesture = false, afterPaint = false) => {
      viewRef.current = { ...view, zoom: clampZoom(view.zoom) };
      if (!gesture) gestureFrameRef.current = false;
      if (!visibleRef.current) {
        drawOwed.current = true;
        return;
      }
      if (frameRef.current !== null) return;
      const run = () => {
        frameRef.current = null;
        newBoardPending.current = false;
        const asGesture = gestureFrameRef.current;
        gestureFrameRef.current = true;
        if (asGesture) drawGesture();
        else draw();
      };
      newBoardPending.current = afterPaint;
      frameRef.current = requestAnimationFrame(afterPaint ? () => (frameRef.current = requestAnimationFrame(run)) : run);
    },
    [draw, drawGesture],
  );

  /** The gesture is over: the next frame draws the board in full. */
  const settleView = useCallback(() => {
    if (settleRef.current !== null) clearTimeout(settleRef.current);
    settleRef.current = null;
    scheduleView(viewRef.current);
  }, [scheduleView]);

  useEffect(
    () => () => {
      if (frameRef.current !== null) cancelAnimationFrame(frameRef.current);
      if (settleRef.current !== null) clearTimeout(settleRef.current);
    },
    [],
  );

  /** The last fit and what it was of: a view shown again fits the same board at the same size. */
  const lastFit = useRef<{ outline: unknown; components: unknown; size: CanvasSize; view: CanvasViewState } | null>(null);
  /** The view fitted to the board, at `at` or the container's size now. */
  const fittedView = useCallback(
    (at?: CanvasSize) => {
      const el = containerRef.current;
      if (!el && !at) return null;
      const size = at ?? { width: el!.clientWidth, height: el!.clientHeight };
      const last = lastFit.current;
      if (last && last.outline === boardOutline && last.components === components && last.size.width === size.width && last.size.height === size.height)
        return last.view;
      const points: { x: number; y: number }[] = [];
      for (const loop of boardOutline) for (const p of loop) points.push(p);
      for (const c of components) points.push(c.instance);
      const view = fitViewToPoints(points, size);
      lastFit.current = { outline: boardOutline, components, size, view };
      return view;
    },
    [boardOutline, components],
  );
  /** The view a new one starts at: fitted to the board, or the start without one. */
  const startView = (at: CanvasSize) => (components.length > 0 || boardOutline.length > 0 ? fittedView(at) : INITIAL_VIEW);
  /** From a showing again until the layout after it: a new size the pane took meanwhile refits. */
  const justShown = useRef(false);

  const fitToContent = useCallback(() => {
    const view = fittedView();
    if (view) scheduleView(view);
  }, [fittedView, scheduleView]);

  /** The component list and outline the canvas shows or is about to draw. */
  const drawnBoard = useRef<{ components: readonly unknown[] | null; outline: unknown }>({ components: null, outline: null });

  // The canvas is the container's size in CSS pixels, with no device-pixel-ratio scaling.
  useLayoutEffect(() => {
    const el = containerRef.current;
    if (!el) return;
    const measure = () => {
      const next = { width: el.clientWidth, height: el.clientHeight };
      if (next.width <= 0 || next.height <= 0) return;
      setSize((prev) => (prev && prev.width === next.width && prev.height === next.height ? prev : next));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  const hasSize = size !== null;
  /** What the view was last fitted to. */
  const fittedTo = useRef<{ outline: unknown; count: number } | null>(null);
  useEffect(() => {
    if (!hasSize) return;
    if (components.length === 0 && boardOutline.length === 0) return;
    // A new board (its outline is another list) or another number of components refits the view.
    // An edit of a component's values hands in a new component list too, and must keep the
    // user's zoom and pan; so must a selection change.
    const last = fittedTo.current;
    if (last && last.outline === boardOutline && last.count === components.length) return;
    fittedTo.current = { outline: boardOutline, count: components.length };
    fitToContent();
  }, [components, boardOutline, hasSize]);

  useLayoutEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas || !size) return;
    const resized = canvas.width !== size.width || canvas.height !== size.height;
    if (canvas.width !== size.width) canvas.width = size.width;
    if (canvas.height !== size.height) canvas.height = size.height;
    // A resize clears the canvas, so it is drawn again at once. Any other change is drawn with the
    // next frame, where the refit of a new board joins it: a new board is drawn once, not twice.
    // A full draw (hundreds of milliseconds for thousands of parts) waits until the page has
    // painted the rest of the update (the list, the panel, the status bar), for a new board, a
    // new selection, colour mode or side filter alike; a resize meanwhile leaves it waiting, as
    // the canvas is about to be drawn anew anyway. So does the view's first sizing when it mounts
    // (back from the 3D tab): drawn at once, it would be drawn at the view before the fit, and
    // the switch would show only after two full draws.
    if (resized && justShown.current) {
      justShown.current = false;
      const start = startView(size);
      if (start) viewRef.current = { ...start, zoom: clampZoom(start.zoom) };
    }
    const newBoard = drawnBoard.current.components !== components || drawnBoard.current.outline !== boardOutline;
    drawnBoard.current = { components, outline: boardOutline };
    // The canvas still shows its last full draw at this view and size, and the new scene draws
    // the same pixels (a power typed in the side colours): nothing to draw. When only the
    // selection differs, the parts it changed are redrawn at once, in the frame that shows the
    // rest of the selection's update.
    const shown = shownRef.current;
    const drawn = drawnScene.current;
    const unchanged = !resized && visibleRef.current && frameRef.current === null && shown?.size === size && shown.view === viewRef.current;
    const changed = unchanged && drawn ? selectionChange(drawn, sceneRef.current) : null;
    if (changed && redrawChanged(changed)) {
      drawnScene.current = sceneRef.current;
      return;
    }
    if (resized && !newBoardPending.current && !(newBoard && components.length > 0)) draw();
    else scheduleView(viewRef.current, false, components.length > 0);
  }, [size, draw, scheduleView, components, boardOutline, drillHoles, sideFilter, selectedSet, colorMode, stats, power.min, power.max, density.min, density.max, sourceFormat]);

  const canvasPoint = (clientX: number, clientY: number) => {
    const rect = canvasRef.current!.getBoundingClientRect();
    return { x: clientX - rect.left, y: clientY - rect.top };
  };

  // The wheel listener must not be passive so that it can stop the page from scrolling.
  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      const current = sizeRef.current;
      if (!current) return;
      const p = canvasPoint(e.clientX, e.clientY);
      scheduleView(zoomAboutPoint(viewRef.current, current, p.x, p.y, wheelZoomFactor(e.deltaY)), true);
      if (settleRef.current !== null) clearTimeout(settleRef.current);
      settleRef.current = setTimeout(settleView, WHEEL_SETTLE_MS);
    };
    canvas.addEventListener("wheel", onWheel, { passive: false });
    return () => canvas.removeEventListener("wheel", onWheel);
  }, [scheduleView, settleView]);

  // Hidden: no frame is left pending and no gesture goes on. Shown again: the view a new one
  // would start at (the fit, or the start without a board), the side colours and automatic
  // legend bounds; the canvas kept its pixels, so a draw follows only if that is not what it
  // shows, or if one was asked for meanwhile.
  const onShownChange = useRef<() => void>(() => {});
  onShownChange.current = () => {
    const shown = shownFlag.shown;
    if (visibleRef.current === shown) return;
    visibleRef.current = shown;
    if (!shown) {
      if (frameRef.current !== null) {
        cancelAnimationFrame(frameRef.current);
        frameRef.current = null;
        newBoardPending.current = false;
        drawOwed.current = true;
      }
      if (settleRef.current !== null) {
        clearTimeout(settleRef.current);
        settleRef.current = null;
        drawOwed.current = true;
      }
      pointer.current.dragging = false;
      pointer.current.panning = false;
      setBox(null);
      setPanning(false);
      setMenu(null);
      return;
    }
    setColorMode("side");
    setPowerOverride(NO_OVERRIDE);
    setDensityOverride(NO_OVERRIDE);
    // The pane's size is the one the canvas was drawn at (a hidden view keeps it): nothing is
    // measured here, which would lay the page out before its frame. Should the pane have taken
    // another size meanwhile, its observer reports it after this frame's layout, and that refits.
    const current = sizeRef.current;
    if (!current) return;
    justShown.current = true;
    requestAnimationFrame(() => requestAnimationFrame(() => (justShown.current = false)));
    const start = startView(current);
    const view = viewRef.current;
    const moved = start !== null && (start.cx !== view.cx || start.cy !== view.cy || clampZoom(start.zoom) !== view.zoom);
    // No full frame shown (a gesture's frame was last) counts as owed too.
    if (moved || drawOwed.current || shownRef.current === null) {
      drawOwed.current = false;
      scheduleView(moved && start ? start : view, false, true);
    }
  };
  useLayoutEffect(() => {
    // A change between this view's render and now counts too.
    onShownChange.current();
    return shownFlag.subscribe(() => onShownChange.current());
  }, [shownFlag]);

  const keyState = useRef({ selectedComponent, fitToContent, onComponentSelect, shapes });
  keyState.current = { selectedComponent, fitToContent, onComponentSelect, shapes };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      // The keys belong to the view on screen.
      if (!visibleRef.current || isViewShortcutIgnored(e)) return;
      const key = e.key.toLowerCase();
      const s = keyState.current;
      if (key === "v" && s.selectedComponent) {
        const el = containerRef.current;
        if (!el) return;
        const size = { width: el.clientWidth, height: el.clientHeight };
        scheduleView(zoomToComponentView(s.selectedComponent, shapeOf(s.shapes, s.selectedComponent), size));
      } else if (key === "f") {
        s.fitToContent();
      } else if (key === "escape") {
        s.onComponentSelect(null);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [scheduleView]);

  useEffect(() => () => setViewerCoords(null), [setViewerCoords]);

  const onMouseDown = (e: React.MouseEvent) => {
    const p = canvasPoint(e.clientX, e.clientY);
    if (e.button === 0) {
      pointer.current.dragging = true;
      pointer.current.pressX = p.x;
      pointer.current.pressY = p.y;
      setBox({ startX: p.x, startY: p.y, endX: p.x, endY: p.y });
    } else if (e.button === 1) {
      e.preventDefault();
      pointer.current.panning = true;
      pointer.current.lastX = p.x;
      pointer.current.lastY = p.y;
      setPanning(true);
    }
  };

  const onMouseMove = (e: React.MouseEvent) => {
    const p = canvasPoint(e.clientX, e.clientY);
    const current = sizeRef.current;
    if (current) setViewerCoords(screenToBoard(viewRef.current, current, p.x, p.y));
    const ptr = pointer.current;
    if (ptr.panning) {
      scheduleView(panView(viewRef.current, p.x - ptr.lastX, p.y - ptr.lastY), true);
      ptr.lastX = p.x;
      ptr.lastY = p.y;
    }
    if (ptr.dragging) setBox((b) => (b ? { ...b, endX: p.x, endY: p.y } : b));
  };

  const onMouseUp = (e: React.MouseEvent) => {
    const ptr = pointer.current;
    if (e.button === 1) {
      if (ptr.panning) settleView();
      ptr.panning = false;
      setPanning(false);
      return;
    }
    if (e.button !== 0 || !ptr.dragging) return;
    ptr.dragging = false;
    setBox(null);
    const current = sizeRef.current;
    if (!current) return;
    const p = canvasPoint(e.clientX, e.clientY);
    const dx = Math.abs(p.x - ptr.pressX);
    const dy = Math.abs(p.y - ptr.pressY);
    if (dx >= CLICK_LIMIT_PX || dy >= CLICK_LIMIT_PX) {
      const taken = selectInBox(components, shapes, { x1: ptr.pressX, y1: ptr.pressY, x2: p.x, y2: p.y }, viewRef.current, current, sideFilter, sourceFormat);
      if (onSelectComponents) onSelectComponents(taken, taken[0] ?? null);
      else onComponentSelect(taken[0] ?? null);
      return;
    }
    const at = screenToBoard(viewRef.current, current, p.x, p.y);
    onComponentSelect(findTopmostComponentAt(components, shapes, at.x, at.y, sideFilter, sourceFormat));
  };

  const onMouseLeave = () => {
    if (pointer.current.panning) settleView();
    pointer.current.dragging = false;
    pointer.current.panning = false;
    setBox(null);
    setPanning(false);
    setViewerCoords(null);
  };

  const onContextMenu = (e: React.MouseEvent) => {
    e.preventDefault();
    const current = sizeRef.current;
    let target: ResolvedComponent | null = null;
    if (current) {
      const p = canvasPoint(e.clientX, e.clientY);
      const at = screenToBoard(viewRef.current, current, p.x, p.y);
      target = findTopmostComponentAt(components, shapes, at.x, at.y, sideFilter, sourceFormat);
    }
    setMenu({ x: e.clientX, y: e.clientY, hasSelectedTarget: selectedRefDes.length > 0, targetComponent: target });
  };

  const closeMenu = useCallback(() => setMenu(null), []);
  const zoomBy = (factor: number) => scheduleView({ ...viewRef.current, zoom: viewRef.current.zoom * factor });

  const boxStyle = box && {
    left: Math.min(box.startX, box.endX),
    top: Math.min(box.startY, box.endY),
    width: Math.abs(box.endX - box.startX),
    height: Math.abs(box.endY - box.startY),
  };

  return (
    <div
      ref={containerRef}
      data-testid="board-2d-view"
      className="relative h-full min-h-0 w-full overflow-hidden bg-white"
      onClick={() => setMenu(null)}
    >
      <canvas
        ref={canvasRef}
        aria-label="2D board view"
        className="absolute inset-0 block"
        style={{ cursor: panning ? "grabbing" : "crosshair" }}
        onMouseDown={onMouseDown}
        onMouseMove={onMouseMove}
        onMouseUp={onMouseUp}
        onMouseLeave={onMouseLeave}
        onContextMenu={onContextMenu}
        onAuxClick={(e) => {
          if (e.button === 1) e.preventDefault();
        }}
      />
      {boxStyle && (
        <div
          data-testid="selection-box"
          className="pointer-events-none absolute border border-emerald-500/90 bg-emerald-500/10"
          style={boxStyle}
        />
      )}
      {colorMode !== "side" && (
        <div className="absolute top-4 right-4">
          <HeatmapLegend
            mode={colorMode}
            powerMin={power.min}
            powerMax={power.max}
            powerCount={stats.powerCount}
            densityMin={density.min}
            densityMax={density.max}
            densityCount={stats.densityCount}
            onPowerRangeChange={(min, max) => setPowerOverride({ min, max })}
            onDensityRangeChange={(min, max) => setDensityOverride({ min, max })}
          />
        </div>
      )}
      <div className="absolute bottom-4 left-4">
        <ColorModeMenu mode={colorMode} onChange={setColorMode} />
      </div>
      <div className="absolute right-4 bottom-4 flex flex-col gap-1">
        <IconButton title="Zoom in" className="bg-neutral-100 text-neutral-800" onClick={() => zoomBy(1.2)}>
          <ZoomIn className="size-4" />
        </IconButton>
        <IconButton title="Zoom out" className="bg-neutral-100 text-neutral-800" onClick={() => zoomBy(1 / 1.2)}>
          <ZoomOut className="size-4" />
        </IconButton>
        <IconButton title="Fit to board" className="bg-neutral-100 text-neutral-800" onClick={fitToContent}>
          <Maximize className="size-4" />
        </IconButton>
      </div>
      {menu && (
        <CanvasContextMenu
          menu={menu}
          onClose={closeMenu}
          onSaveImage={() => void saveCanvasImage(canvasRef.current, closeMenu)}
          onCopyImage={() => void copyCanvasImage(canvasRef.current, closeMenu)}
          onSelectSamePartNumber={props.onSelectSamePartNumber}
          onActivateSelected={props.onActivateSelected}
          onDeactivateSelected={props.onDeactivateSelected}
          onHideSelected={props.onHideSelected}
          onHideOthersSelected={props.onHideOthersSelected}
        />
      )}
    </div>
  );
}
