// The board model that import, workspace, project files and exports exchange.
// Units: millimetres, degrees, watts, K/W, degrees Celsius. Optional fields are left out when
// there is no value; the record never holds null.
import type { Stackup } from "@/workspace/stackup";

/** "idf" or "odb"; readers accept any text and treat everything but "odb" as IDF. */
export type ProjectSourceFormat = "idf" | "odb";

export interface ProjectMetadata {
  sourceFormat?: ProjectSourceFormat;
  idfVersion?: string;
  units?: string;
  sourceFileName?: string;
  odbSourceFileName?: string;
  odbSourcePath?: string;
}

/** One point of a board outline loop. `angle` is the signed sweep (degrees, counter-clockwise
 *  positive) of the segment that ends here; absent counts as 0. */
export interface BoardOutlinePoint {
  x: number;
  y: number;
  id: number;
  angle?: number;
  arcCenterX?: number;
  arcCenterY?: number;
  largeArc?: boolean;
}

/** One point of a part's footprint outline, in the part's own frame. */
export interface GeoPoint {
  x: number;
  y: number;
  angle?: number;
  arcCenterX?: number;
  arcCenterY?: number;
  id?: number;
  largeArc?: boolean;
}

export type HolePlating = "PTH" | "NPTH";

export interface BoardHole {
  dia: number;
  x: number;
  y: number;
  plating: HolePlating;
  assoc: string;
  type: string;
  owner: string;
}

export type IdfOwner = "UNOWNED" | "MCAD" | "ECAD";

export type BoardSectionKind = "routeOutline" | "routeKeepout" | "placeKeepout" | "viaKeepout" | "placeRegion";

/** An IDF keep-out or placement-region section kept for the cleaned IDF export; `lines` are
 *  IDF outline records ("label x y angle"). */
export interface BoardSection {
  kind: BoardSectionKind;
  owner: IdfOwner;
  lines: string[];
}

export interface BoardStats {
  width: number;
  height: number;
}

export interface PcbBoard {
  outlineLoops: BoardOutlinePoint[][];
  drilledHoles: BoardHole[];
  thicknessMm: number;
  stats?: BoardStats;
  sections?: BoardSection[];
  stackup?: Stackup;
}

export interface PartThermal {
  tim: { enabled: boolean; thicknessMm: number; materialName: string };
  via: { enabled: boolean; materialName: string };
}

export type MatchStatus = "matched" | "partial" | "manual" | "unmatched";
export type MatchSource = "partNumber" | "mpn" | "comment" | "package" | "manual" | "none";

export interface PartMatch {
  status: MatchStatus;
  confidence: number;
  source: MatchSource;
  matchedRecordId?: string;
}

export interface PartDefinition {
  partNumber: string;
  description?: string;
  packageType: string;
  footprint?: string;
  vendorCode?: string;
  lengthMm?: number;
  widthMm?: number;
  heightMm?: number;
  /** First loop the outline, further loops holes in it. */
  geometry?: GeoPoint[][];
  materialName?: string;
  defaultPowerW?: number;
  rjbKPerW?: number;
  rjcKPerW?: number;
  tjLimitC?: number;
  tcLimitC?: number;
  thermalModelPath?: string;
  thermal: PartThermal;
  match?: PartMatch;
}

/** "TOP" or "BOTTOM" as written; readers go through `isTopBoardSide`. */
export type BoardSide = "TOP" | "BOTTOM";

export type PlacementStatus = "PLACED" | "UNPLACED" | "MCAD" | "ECAD";

export interface ComponentInstance {
  refDes: string;
  partId: string;
  x: number;
  y: number;
  z?: number;
  rotation: number;
  side: BoardSide;
  placementStatus?: PlacementStatus;
  powerDissipationW?: number;
  active: boolean;
  visible: boolean;
}

/** Keyed by text that comes from board files: read with `getOwn`, build with `createKeyedRecord`. */
export type KeyedRecord<T> = Record<string, T>;

export interface PcbProject {
  /** Part id to part. */
  parts: KeyedRecord<PartDefinition>;
  /** Reference designator to placed component; each `refDes` equals its key. */
  instances: KeyedRecord<ComponentInstance>;
  board: PcbBoard;
  metadata: ProjectMetadata;
}

/** An instance paired with its part. */
export interface ResolvedComponent {
  instance: ComponentInstance;
  part: PartDefinition;
}
