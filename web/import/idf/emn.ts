// The IDF 3.0 board file (.emn): sections by directive, then the outline, hole and placement
// sections read into records. Values stay in the file's unit.

import { MAX_MODEL_REACH_MM } from "@/project/modelReach";
import { isKnownLinearUnit, linearUnitToMmScale } from "@/project/units";

import { buildEmnDiagnosticsReport } from "../diagnostics/report";
import { emnDiagnostic, type ImportDiagnostic } from "../diagnostics/types";
import { isBlank, isIdfComment, splitFields, splitIdfLines } from "./fields";
import { readIdfUnitWord, readIdfVersion } from "./header";
import { parseDrilledHolesSectionDetailed } from "./holes";
import { calculateBoardStats, parseBoardOutlineSectionDetailed } from "./outline";
import { parseEmnPlacements } from "./placement";
import type {
  EmnParseResult,
  EmnRegion,
  EmnRegionKey,
  EmnSectionKey,
  EmnSectionOwners,
  EmnSections,
  IdfOwner,
} from "./types";

interface EmnDirective {
  test: (trimmed: string) => boolean;
  key: EmnSectionKey;
  endMarker: string;
}

const begins = (prefix: string) => (t: string) => t.startsWith(prefix);
const contains = (part: string) => (t: string) => t.includes(part);

/** Tried in this order; letter case matters. */
export const EMN_DIRECTIVES: readonly EmnDirective[] = [
  { test: begins(".HEADER"), key: "header", endMarker: ".END_HEADER" },
  { test: contains(".BOARD_OUTLINE"), key: "boardOutline", endMarker: ".END_BOARD_OUTLINE" },
  { test: contains(".ROUTE_OUTLINE"), key: "routeOutline", endMarker: ".END_ROUTE_OUTLINE" },
  { test: begins(".ROUTE_KEEPOUT"), key: "routeKeepout", endMarker: ".END_ROUTE_KEEPOUT" },
  { test: begins(".PLACE_KEEPOUT"), key: "placeKeepout", endMarker: ".END_PLACE_KEEPOUT" },
  { test: begins(".VIA_KEEPOUT"), key: "viaKeepout", endMarker: ".END_VIA_KEEPOUT" },
  { test: contains(".PLACE_REGION"), key: "placeRegion", endMarker: ".END_PLACE_REGION" },
  { test: begins(".DRILLED_HOLES"), key: "drilledHoles", endMarker: ".END_DRILLED_HOLES" },
  { test: begins(".PLACEMENT"), key: "placementRaw", endMarker: ".END_PLACEMENT" },
];

const REGION_KEYS: ReadonlySet<EmnSectionKey> = new Set<EmnRegionKey>([
  "routeOutline",
  "routeKeepout",
  "placeKeepout",
  "viaKeepout",
  "placeRegion",
]);

export function createEmptyEmnSections(): EmnSections {
  return {
    header: [],
    boardOutline: [],
    routeOutline: [],
    routeKeepout: [],
    placeKeepout: [],
    viaKeepout: [],
    placeRegion: [],
    drilledHoles: [],
    placementRaw: [],
    other: [],
  };
}

/** The last owner word on the directive line (after the directive itself); "UNOWNED" without one. */
export function resolveSectionOwner(directiveLine: string): IdfOwner {
  const f = splitFields(directiveLine);
  for (let i = f.length - 1; i >= 1; i--) {
    const upper = f[i].toUpperCase();
    if (upper === "UNOWNED" || upper === "MCAD" || upper === "ECAD") return upper;
  }
  return "UNOWNED";
}

/** The first directive of the table that the trimmed line opens. */
function findDirective(trimmed: string): EmnDirective | undefined {
  // A plain loop: a callback that closes over the loop's line would give every line of the scan
  // a scope of its own.
  for (const directive of EMN_DIRECTIVES) if (directive.test(trimmed)) return directive;
  return undefined;
}

/** One pass over the lines, with at most one section open. */
export function scanEmnSections(lines: readonly string[]): {
  sections: EmnSections;
  sectionOwners: EmnSectionOwners;
  regions: EmnRegion[];
  issues: ImportDiagnostic[];
} {
  const sections = createEmptyEmnSections();
  const sectionOwners: EmnSectionOwners = {};
  // The per-kind lists append every occurrence; a keep-out's loops and record 2 belong to its
  // own occurrence, so each outline-like section is also kept on its own.
  const regions: EmnRegion[] = [];
  const issues: ImportDiagnostic[] = [];
  let open: EmnDirective | undefined;
  let openLines: string[] | undefined;
  let openRegion: string[] | undefined;

  for (let i = 0; i < lines.length; i++) {
    const raw = lines[i];
    // Most lines are records: a first character that is neither a dot nor blank settles it
    // without trimming.
    const first = raw.charCodeAt(0);
    if (first !== 0x2e && first !== 0x23 && ((first > 0x20 && first < 0xa0) || !isBlank(first))) {
      openLines?.push(raw);
      openRegion?.push(raw);
      continue;
    }
    const trimmed = raw.trim();
    // IDF 3.0 comment lines may stand anywhere; read as records they would give a header unit
    // word, a placement's location or a loop point.
    if (isIdfComment(trimmed)) continue;
    if (!trimmed.startsWith(".")) {
      openLines?.push(raw);
      openRegion?.push(raw);
      continue;
    }
    const lineNumber = i + 1;
    if (trimmed.startsWith(".END_")) {
      if (open === undefined) {
        issues.push(emnDiagnostic("END_MARKER_UNEXPECTED", `Unexpected end marker: ${trimmed}`, { lineNumber, line: raw }));
      } else if (!trimmed.startsWith(open.endMarker)) {
        issues.push(
          emnDiagnostic("END_MARKER_MISMATCH", `End marker mismatch: ${trimmed}, expected ${open.endMarker}`, {
            lineNumber,
            section: open.key,
            line: raw,
          }),
        );
      }
      open = undefined;
      openLines = undefined;
      openRegion = undefined;
      continue;
    }
    const directive = findDirective(trimmed);
    if (directive === undefined) {
      sections.other.push(raw);
      issues.push(emnDiagnostic("DIRECTIVE_UNKNOWN", `Unknown directive: ${trimmed}`, { lineNumber, line: raw }));
      continue;
    }
    if (open !== undefined) {
      issues.push(
        emnDiagnostic("SECTION_IMPLICIT_CLOSE", `Section ${open.key} implicitly closed by ${trimmed}`, {
          lineNumber,
          section: open.key,
          line: raw,
        }),
      );
    }
    open = directive;
    openLines = sections[directive.key];
    const owner = resolveSectionOwner(trimmed);
    sectionOwners[directive.key] = owner;
    openRegion = undefined;
    if (REGION_KEYS.has(directive.key)) {
      const region: EmnRegion = { key: directive.key as EmnRegionKey, owner, lines: [] };
      regions.push(region);
      openRegion = region.lines;
    }
  }
  if (open !== undefined) {
    issues.push(
      emnDiagnostic("SECTION_UNCLOSED_AT_EOF", `Section ${open.key} missing ${open.endMarker} at EOF`, {
        lineNumber: lines.length,
        section: open.key,
      }),
    );
  }
  return { sections, sectionOwners, regions, issues };
}

/** The model's reach in a file unit: the kilometre in millimetres over the unit's scale. */
export function modelReachInUnit(unitWord: string | undefined): number {
  return MAX_MODEL_REACH_MM / linearUnitToMmScale(unitWord);
}

/** A warning for a unit word the readers do not know, at the header line that holds it. */
function unknownUnitIssue(lines: readonly string[], headerLines: readonly string[], unit: string | undefined): ImportDiagnostic[] {
  if (unit === undefined || isKnownLinearUnit(unit)) return [];
  const record = headerLines.find((line) => readIdfUnitWord([line]) === unit);
  const index = record === undefined ? -1 : lines.indexOf(record);
  return [
    emnDiagnostic("UNIT_UNKNOWN", `Unknown unit ${unit}; the values are read as millimetres (MM)`, {
      lineNumber: index + 1,
      section: "header",
      ...(record === undefined ? {} : { line: record }),
    }),
  ];
}

/** Reads a whole board file. Never fails: malformed lines are skipped or defaulted and reported. */
export function parseEmn(text: string): EmnParseResult {
  const lines = splitIdfLines(text);
  const scan = scanEmnSections(lines);
  const unit = readIdfUnitWord(scan.sections.header);
  const reach = modelReachInUnit(unit);
  const outline = parseBoardOutlineSectionDetailed(scan.sections.boardOutline, reach);
  const holes = parseDrilledHolesSectionDetailed(scan.sections.drilledHoles, reach);
  const placements = parseEmnPlacements(scan.sections.placementRaw, reach, readIdfVersion(scan.sections.header));
  const diagnostics = [
    ...scan.issues,
    ...unknownUnitIssue(lines, scan.sections.header, unit),
    ...outline.issues,
    ...holes.issues,
    ...placements.issues,
  ];
  const result: EmnParseResult = {
    sections: scan.sections,
    sectionOwners: scan.sectionOwners,
    regions: scan.regions,
    components: placements.components,
    placementLines: placements.headerLines,
    outlineLoops: outline.result.outlineLoops,
    holes: holes.holes,
    stats: calculateBoardStats(outline.result.outlineLoops, outline.result.thickness),
  };
  if (outline.result.thicknessDefaulted) result.thicknessDefaulted = true;
  if (diagnostics.length > 0) {
    result.diagnostics = diagnostics;
    result.diagnosticsReport = buildEmnDiagnosticsReport(diagnostics);
  }
  return result;
}
