// The board model that import, workspace, project files and exports exchange.
// Units: millimetres, degrees, watts, K/W, degrees Celsius. Optional fields are left out when
// there is no value; the record never holds null.
import type { ProjectPartValues } from "@/project/partFields";
import type { Stackup } from "@/project/stackup";

/** "idf" or "odb"; readers accept any text and treat everything but "odb" as IDF. */
export type ProjectSourceFormat = "idf" | "odb";

export interface ProjectMetadata {
  sourceFormat?: ProjectSourceFormat;
  idfVersion?: string;
  units?: string;
  sourceFileName?: string;
  odbSourceFileName?: string;
  odbSourcePath?: string;
  /** ODB++ only: the step the import read the board from; the exports read the same one. */
  odbStep?: string;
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

/**
 * One IDF keep-out or placement-region section of the board file, kept for the views and the
 * cleaned IDF export. Every occurrence in the file is its own entry: two `.PLACE_KEEPOUT`
 * sections are two regions, each with its own owner and its own record 2.
 *
 * - `lines`: the section's outline records rewritten as "label x y angle" (millimetres, six
 *   decimals); the labels are loop positions within this section. When no outline record could
 *   be read, the body lines as read.
 * - Record 2 of the section, when the file gives one, as typed fields (absent otherwise; files
 *   written before these fields existed have none):
 *   - `layer`: the routing layers of a route outline or route keep-out, as written ("TOP",
 *     "BOTTOM", "BOTH", "INNER", "ALL");
 *   - `side`: the board side of a place keep-out or place region, as written ("TOP", "BOTTOM",
 *     "BOTH");
 *   - `heightMm`: the height limit of a place keep-out, in millimetres (0 means nothing may be
 *     placed there);
 *   - `group`: the component group name of a place region.
 */
export interface BoardSection {
  kind: BoardSectionKind;
  owner: IdfOwner;
  lines: string[];
  layer?: string;
  side?: string;
  heightMm?: number;
  group?: string;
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

/**
 * A part of the board. The values it shares with a library record (part number, vendor code,
 * description, footprint, height, material, power, resistances, limits, model path) are the
 * fields of `PART_FIELDS`, under their project keys; the rest is the part's own.
 */
export interface PartDefinition extends ProjectPartValues {
  /** Always present: every import names the part's package. */
  packageType: string;
  lengthMm?: number;
  widthMm?: number;
  /** First loop the outline, further loops holes in it. */
  geometry?: GeoPoint[][];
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
  /** The component's own body height in mm, where its board file states one that differs from
   *  others of its part (ODB++ `.comp_height`); absent, the part's height stands. */
  heightMm?: number;
  powerDissipationW?: number;
  active: boolean;
  /** True once the user has ticked or unticked the instance: library syncs then leave `active`
   *  as the user set it. Absent in files written before. */
  activeSetByUser?: boolean;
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
