// Records the IDF readers return.

import type { DiagnosticsReport } from "../diagnostics/report";
import type { ImportDiagnostic } from "../diagnostics/types";

// One set of board record types: the readers return the project record's own shapes.
import type { BoardHole, BoardOutlinePoint, BoardSide, GeoPoint, HolePlating, IdfOwner, PlacementStatus } from "@/project/types";

export type { BoardOutlinePoint, BoardSide, GeoPoint, HolePlating, IdfOwner, PlacementStatus };
export type { IdfArcCenter } from "@/project/contour";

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

/** The outline-like sections, which a board file may hold several times each. */
export type EmnRegionKey = "routeOutline" | "routeKeepout" | "placeKeepout" | "viaKeepout" | "placeRegion";

/** One occurrence of an outline-like section: its owner and its raw body lines. */
export interface EmnRegion {
  key: EmnRegionKey;
  owner: IdfOwner;
  lines: string[];
}

export interface ParsedDrilledHole {
  x: number;
  y: number;
  dia: number;
  associatedPart: string;
  plating: HolePlating;
  type: string;
  owner: string;
}

/** One drilled-hole record: the project stores it as its board hole. */
export type DrilledHoleRecord = BoardHole;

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
  /** False when a mounting offset or rotation is written but does not read (0 stands in). */
  hasValidRotation?: boolean;
}

export interface EmnParseResult {
  sections: EmnSections;
  sectionOwners: EmnSectionOwners;
  /** Each outline-like section as it occurs, in file order. */
  regions: EmnRegion[];
  components: EmnPlacement[];
  /** Each placement's header position in the placement section (1-based), as its issues count lines. */
  placementLines: number[];
  outlineLoops: BoardOutlinePoint[][];
  holes: ParsedDrilledHole[];
  stats: PcbStats;
  /** The thickness line did not read, or reached past the model's reach: a default stands in. */
  thicknessDefaulted?: true;
  /** Scanner, outline, hole and placement issues in that order; absent when there are none. */
  diagnostics?: ImportDiagnostic[];
  diagnosticsReport?: DiagnosticsReport;
}

export interface BoardOutlineSectionResult {
  /** `thicknessDefaulted`: the thickness line did not read; the default stands in. */
  result: { outlineLoops: BoardOutlinePoint[][]; thickness: number; thicknessDefaulted?: true };
  issues: ImportDiagnostic[];
}

export interface EmpDefinition {
  /** The raw `.ELECTRICAL` or `.MECHANICAL` line. */
  headerLine: string;
  defLine: string;
  endLine: string;
  packageType?: string;
  partNumber?: string;
  /** Present only when the height read as a number above 0. */
  heightMm?: number;
  geometryLines: string[];
  propLines: string[];
  /** A `.MECHANICAL` block (heat sink, bracket, shield); absent for an electrical one. */
  mechanical?: true;
}

export interface EmpParseResult {
  components: EmpDefinition[];
  diagnostics: ImportDiagnostic[];
  diagnosticsReport: DiagnosticsReport;
}
