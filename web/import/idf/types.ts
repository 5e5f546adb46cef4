// Records the IDF readers return. The outline point and hole shapes are those the project record
// stores, so the import can hand them over unchanged.

import type { DiagnosticsReport } from "../diagnostics/report";
import type { ImportDiagnostic } from "../diagnostics/types";

export type IdfOwner = "UNOWNED" | "MCAD" | "ECAD";
export type BoardSide = "TOP" | "BOTTOM";
export type PlacementStatus = "PLACED" | "UNPLACED" | "MCAD" | "ECAD";
export type HolePlating = "PTH" | "NPTH";

/**
 * Each point carries the included angle (degrees) of the segment that ends at it: below 0.01 in
 * magnitude a straight segment, up to 359.9 an arc (counter-clockwise when positive), from 359.9
 * a full circle about the previous point through this one.
 */
export interface BoardOutlinePoint {
  x: number;
  y: number;
  /** The loop label. */
  id: number;
  angle?: number;
  arcCenterX?: number;
  arcCenterY?: number;
  largeArc?: boolean;
}

/** A part outline point in the part's own frame. */
export interface GeoPoint {
  x: number;
  y: number;
  angle?: number;
  id?: number;
  arcCenterX?: number;
  arcCenterY?: number;
  largeArc?: boolean;
}

export interface IdfArcCenter {
  cx: number;
  cy: number;
  radius: number;
}

export type EmnSectionKey =
  | "header"
  | "boardOutline"
  | "routeOutline"
  | "routeKeepout"
  | "placeKeepout"
  | "viaKeepout"
  | "placeRegion"
  | "drilledHoles"
  | "placementRaw"
  | "other";

/** Raw lines per section; a kind met several times collects all its lines in file order. */
export type EmnSections = Record<EmnSectionKey, string[]>;

export type EmnSectionOwners = Partial<Record<EmnSectionKey, IdfOwner>>;

export interface ParsedDrilledHole {
  x: number;
  y: number;
  dia: number;
  associatedPart: string;
  plating: HolePlating;
  type: string;
  owner: string;
}

/** One drilled-hole record, as the project stores a board hole. */
export interface DrilledHoleRecord {
  dia: number;
  x: number;
  y: number;
  plating: HolePlating;
  assoc: string;
  type: string;
  owner: string;
}

export interface PcbStats {
  width: number;
  height: number;
  thickness: number;
}

export interface EmnPlacement {
  packageType: string;
  partNumber: string;
  refDes: string;
  x: number;
  y: number;
  z: number;
  rotation: number;
  side: BoardSide;
  placementStatus: PlacementStatus;
}

export interface IdfLocationRecord {
  x: number;
  y: number;
  z: number;
  rotation: number;
  side: BoardSide;
  status: PlacementStatus;
  hasValidCoordinates: boolean;
  hasValidSide: boolean;
}

export interface EmnParseResult {
  sections: EmnSections;
  sectionOwners: EmnSectionOwners;
  components: EmnPlacement[];
  outlineLoops: BoardOutlinePoint[][];
  holes: ParsedDrilledHole[];
  stats: PcbStats;
  /** Scanner, outline, hole and placement issues in that order; absent when there are none. */
  diagnostics?: ImportDiagnostic[];
  diagnosticsReport?: DiagnosticsReport;
}

export interface BoardOutlineSectionResult {
  result: { outlineLoops: BoardOutlinePoint[][]; thickness: number };
  issues: ImportDiagnostic[];
}

export interface EmpDefinition {
  headerLine: string;
  defLine: string;
  endLine: string;
  packageType?: string;
  partNumber?: string;
  /** Present only when the height read as a number above 0. */
  heightMm?: number;
  geometryLines: string[];
  propLines: string[];
}

export interface EmpParseResult {
  components: EmpDefinition[];
  diagnostics: ImportDiagnostic[];
  diagnosticsReport: DiagnosticsReport;
}
