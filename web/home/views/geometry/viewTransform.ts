// The 2D view's transform: the board point at the canvas centre and the zoom in pixels per
// millimetre. Board y points up, screen y down.

export interface CanvasViewState {
  cx: number;
  cy: number;
  zoom: number;
}

export interface CanvasSize {
  width: number;
  height: number;
}

export const MIN_ZOOM = 0.02;
export const MAX_ZOOM = 200;
export const INITIAL_VIEW: CanvasViewState = { cx: 0, cy: 0, zoom: 1 };

export function clampZoom(zoom: number): number {
  if (!Number.isFinite(zoom)) return zoom === Infinity ? MAX_ZOOM : MIN_ZOOM;
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));
}

export function boardToScreen(view: CanvasViewState, size: CanvasSize, x: number, y: number): { x: number; y: number } {
  return { x: size.width / 2 + (x - view.cx) * view.zoom, y: size.height / 2 - (y - view.cy) * view.zoom };
}

export function screenToBoard(view: CanvasViewState, size: CanvasSize, px: number, py: number): { x: number; y: number } {
  return { x: (px - size.width / 2) / view.zoom + view.cx, y: (size.height / 2 - py) / view.zoom + view.cy };
}

/** The visible board rectangle widened by `marginMm` on every side. */
export function visibleBoardRect(view: CanvasViewState, size: CanvasSize, marginMm: number) {
  const halfW = size.width / 2 / view.zoom;
  const halfH = size.height / 2 / view.zoom;
  return {
    minX: view.cx - halfW - marginMm,
    maxX: view.cx + halfW + marginMm,
    minY: view.cy - halfH - marginMm,
    maxY: view.cy + halfH + marginMm,
  };
}

/** Zoom by `factor` keeping the board point under (px, py) where it is. */
export function zoomAboutPoint(view: CanvasViewState, size: CanvasSize, px: number, py: number, factor: number): CanvasViewState {
  const anchor = screenToBoard(view, size, px, py);
  const zoom = clampZoom(view.zoom * factor);
  return {
    cx: anchor.x - (px - size.width / 2) / zoom,
    cy: anchor.y - (size.height / 2 - py) / zoom,
    zoom,
  };
}

/** A wheel notch down zooms out; anything else (sideways scroll included) zooms in. */
export function wheelZoomFactor(deltaY: number): number {
  return deltaY > 0 ? 1 / 1.1 : 1.1;
}

export function panView(view: CanvasViewState, dxPx: number, dyPx: number): CanvasViewState {
  return { cx: view.cx - dxPx / view.zoom, cy: view.cy + dyPx / view.zoom, zoom: view.zoom };
}

/** The view that shows every given point with a margin; 0..100 mm when there are none. */
export function fitViewToPoints(points: Iterable<{ x: number; y: number }>, size: CanvasSize): CanvasViewState {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const p of points) {
    if (!Number.isFinite(p.x) || !Number.isFinite(p.y)) continue;
    if (p.x < minX) minX = p.x;
    if (p.x > maxX) maxX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.y > maxY) maxY = p.y;
  }
  if (!Number.isFinite(minX)) {
    minX = 0;
    minY = 0;
    maxX = 100;
    maxY = 100;
  }
  const width = maxX - minX;
  const height = maxY - minY;
  // The x extent sets the margin for both axes.
  const margin = Math.max(0.1 * width, 5);
  const zoom = clampZoom(Math.min(size.width / (width + 2 * margin), size.height / (height + 2 * margin)));
  return { cx: (minX + maxX) / 2, cy: (minY + maxY) / 2, zoom };
}
