// Placement rules: how a component's side, rotation, height and the project's source format
// turn into positions on the board and in 3D. Every view and writer goes through these, so side
// tests and defaults agree everywhere.
import { DEFAULT_BODY_HEIGHT_MM, DEFAULT_PLANAR_SIZE_MM } from "./constants";
import { isPositiveNumber } from "./numbers";

export interface PlanarOffset {
  x: number;
  y: number;
}

export interface PlanarSize {
  lengthMm: number;
  widthMm: number;
}

/** z is measured from the board's bottom face; the board fills 0 to its thickness. */
export interface VerticalPlacement {
  isTop: boolean;
  heightMm: number;
  baseZMm: number;
  minZMm: number;
  maxZMm: number;
  centerZMm: number;
}

/** Applied to a body as: mirror x by `scaleXSign`, turn about z, then about x. */
export interface Orientation3d {
  rotationX: number;
  rotationZ: number;
  scaleXSign: 1 | -1;
}

type Text = string | null | undefined;

/** Only "BOTTOM" and "BOT" (blanks and letter case ignored) are the bottom side. */
export function isTopBoardSide(side: Text): boolean {
  const word = (side ?? "TOP").trim().toUpperCase();
  return word !== "BOTTOM" && word !== "BOT";
}

/** True for the IDF conventions: every format but "odb" (blanks and letter case ignored). */
export function usesIdfFootprintPlacement(sourceFormat: Text): boolean {
  return (sourceFormat ?? "idf").trim().toLowerCase() !== "odb";
}

function radians(rotationDeg: number): number {
  return (rotationDeg * Math.PI) / 180;
}

/**
 * Where the part-frame point (lx, ly) lies relative to the placement point. IDF turns
 * counter-clockwise and mirrors a bottom-side part in x afterwards; ODB++ turns a top-side part
 * clockwise, and a bottom-side part is mirrored in x before it turns counter-clockwise.
 */
export function localToBoardOffset(lx: number, ly: number, rotationDeg: number, side: Text, sourceFormat: Text): PlanarOffset {
  const theta = radians(rotationDeg);
  const cos = Math.cos(theta);
  const sin = Math.sin(theta);
  const top = isTopBoardSide(side);
  const idf = usesIdfFootprintPlacement(sourceFormat);
  const u = idf ? lx * cos - ly * sin : lx * cos + ly * sin;
  const v = idf ? lx * sin + ly * cos : -lx * sin + ly * cos;
  return { x: top ? u : -u, y: v };
}

/** Where the part-frame point (lx, ly) of a component placed at (x, y) lies on the board. */
export function footprintPointOnBoard(
  placed: { x: number; y: number; rotation: number; side?: Text },
  lx: number,
  ly: number,
  sourceFormat: Text,
): PlanarOffset {
  const o = localToBoardOffset(lx, ly, placed.rotation, placed.side, sourceFormat);
  return { x: placed.x + o.x, y: placed.y + o.y };
}

/**
 * The rotation under the IDF conventions that puts every footprint point where this format's
 * conventions put it, on either side: ODB++'s clockwise turn is IDF's counter-clockwise turn by
 * the negated angle (both mirror a bottom-side part in x after turning it), in [0, 360).
 */
export function idfRotationDeg(rotationDeg: number, sourceFormat: Text): number {
  if (usesIdfFootprintPlacement(sourceFormat)) return rotationDeg;
  const turned = -rotationDeg % 360;
  return turned < 0 ? turned + 360 : turned + 0;
}

/** The exact inverse of `localToBoardOffset` (for hit-testing footprints). */
export function boardToLocalOffset(dx: number, dy: number, rotationDeg: number, side: Text, sourceFormat: Text): PlanarOffset {
  const theta = radians(rotationDeg);
  const cos = Math.cos(theta);
  const sin = Math.sin(theta);
  const r = isTopBoardSide(side) ? dx : -dx;
  if (usesIdfFootprintPlacement(sourceFormat)) {
    return { x: r * cos + dy * sin, y: -r * sin + dy * cos };
  }
  return { x: r * cos - dy * sin, y: r * sin + dy * cos };
}

/** Rotation for a canvas whose y axis points down, after mirroring x for a bottom-side part. */
export function footprintCanvasRotationRad(rotationDeg: number, sourceFormat: Text): number {
  const theta = radians(rotationDeg);
  return usesIdfFootprintPlacement(sourceFormat) ? -theta : theta;
}

/** Turns a body so each point of its frame lands where `localToBoardOffset` puts it. */
export function resolveComponent3dOrientation(side: Text, rotationDeg: number, sourceFormat: Text): Orientation3d {
  const theta = radians(rotationDeg);
  const top = isTopBoardSide(side);
  if (usesIdfFootprintPlacement(sourceFormat)) {
    return { rotationX: 0, rotationZ: top ? theta : -theta, scaleXSign: top ? 1 : -1 };
  }
  // ODB++ turns clockwise, as `localToBoardOffset` does. A bottom-side body is turned half a turn
  // about x, which mirrors y; half a turn more about z makes that the mirror in x of the 2D view.
  return top ? { rotationX: 0, rotationZ: -theta, scaleXSign: 1 } : { rotationX: Math.PI, rotationZ: Math.PI - theta, scaleXSign: 1 };
}

/**
 * The body height of one component: its own where it states one, else its part's (which may be
 * absent or not positive; the placement then takes the default body height).
 */
export function componentHeightMm(instance: { heightMm?: number }, part: { heightMm?: number } | null | undefined): number | undefined {
  return isPositiveNumber(instance.heightMm) ? instance.heightMm : part?.heightMm;
}

/** The height the body fills and the z range: on top of the board, or hanging below it. */
export function resolveComponent3dPlacement(side: Text, heightMm: number | null | undefined, boardThicknessMm: number | null | undefined): VerticalPlacement {
  const isTop = isTopBoardSide(side);
  const h = isPositiveNumber(heightMm) ? heightMm : DEFAULT_BODY_HEIGHT_MM;
  const t = isPositiveNumber(boardThicknessMm) ? boardThicknessMm : 0;
  const baseZMm = isTop ? t : 0;
  const minZMm = isTop ? t : -h;
  const maxZMm = isTop ? t + h : 0;
  return { isTop, heightMm: h, baseZMm, minZMm, maxZMm, centerZMm: (minZMm + maxZMm) / 2 };
}

export function resolveComponentPlanarSize(lengthMm: number | null | undefined, widthMm: number | null | undefined): PlanarSize {
  return {
    lengthMm: isPositiveNumber(lengthMm) ? lengthMm : DEFAULT_PLANAR_SIZE_MM,
    widthMm: isPositiveNumber(widthMm) ? widthMm : DEFAULT_PLANAR_SIZE_MM,
  };
}
