// Thresholds and defaults that every reader and writer of the board model shares.
import type { BoardSectionKind } from "./types";

/** Height of a part whose height is absent, not finite or not positive. */
export const DEFAULT_BODY_HEIGHT_MM = 1.5;
/** Length and width of a part without footprint geometry and without a usable size. */
export const DEFAULT_PLANAR_SIZE_MM = 2;
/** Two outline points closer than this (strictly) count as one. */
export const POINT_MERGE_DISTANCE_MM = 0.001;
/** A point whose absolute angle is below this is reached by a straight segment. */
export const STRAIGHT_SEGMENT_LIMIT_DEG = 0.01;
/** A point whose absolute angle is at least this closes a full circle about the previous point. */
export const FULL_CIRCLE_LIMIT_DEG = 359.9;
/** A chord shorter than this is drawn straight when the arc centre has to be computed. */
export const MIN_ARC_CHORD_MM = 0.001;
/** Section kinds that a project never keeps. */
export const SECTION_KINDS_NEVER_KEPT: readonly BoardSectionKind[] = ["routeOutline"];
