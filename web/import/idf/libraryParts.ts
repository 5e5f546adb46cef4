// Which library block gives each placement its outline. A placement names its block by its pair
// of names (package, part number). Some IDF 2.0 writers put the part number first and the
// geometry name second, while their library names each geometry by its geometry name in both
// fields: such a pair names no block, and where exactly one block's geometry name is one of the
// placement's two names, that block is taken, and said so. Placements left without an outline
// get the default body; their number is told too.

import { emnDiagnostic, type ImportDiagnostic } from "../diagnostics/types";
import { hasEmpPartGeometry } from "./emp";
import { idfPartKey, idfPartKeyPart } from "./partKey";
import type { EmnParseResult, EmnPlacement, EmpDefinition } from "./types";

/** How many reference designators a message names before it says how many more there are. */
const NAMED_IN_MESSAGE = 5;

export interface LibraryPartResolution {
  /** Part id of a placement whose pair names no block, to the key of the one block its names give. */
  aliases: Map<string, string>;
  /** Indices (into the placements) matched by a geometry name, in placement order. */
  byGeometryName: number[];
  /** Indices of placements that get no outline from the library, in placement order. */
  withoutOutline: number[];
  /** Placements counted (those with a reference designator). */
  placementCount: number;
}

/**
 * Resolves every placement with a reference designator against the library's definitions
 * (none: no library file). The definitions' keys are part number and package, as part ids are.
 */
export function resolveLibraryParts(placements: readonly EmnPlacement[], definitions: readonly EmpDefinition[] | null): LibraryPartResolution {
  const withOutline = new Set<string>();
  const keys = new Set<string>();
  // Geometry name to the keys of the blocks that carry it.
  const byName = new Map<string, Set<string>>();
  for (const d of definitions ?? []) {
    const key = idfPartKey(d.partNumber, d.packageType);
    keys.add(key);
    if (hasEmpPartGeometry(d.geometryLines)) withOutline.add(key);
    const name = idfPartKeyPart(d.packageType);
    if (name === "") continue;
    let set = byName.get(name);
    if (set === undefined) byName.set(name, (set = new Set()));
    set.add(key);
  }
  const aliases = new Map<string, string>();
  // Part ids already decided, with the key they take (themselves when their pair names a block).
  const decided = new Map<string, string | null>();
  const byGeometryName: number[] = [];
  const withoutOutline: number[] = [];
  let placementCount = 0;
  for (let i = 0; i < placements.length; i++) {
    const p = placements[i];
    if (p.refDes === "") continue;
    placementCount++;
    const id = idfPartKey(p.partNumber, p.packageType);
    let key = decided.get(id);
    if (key === undefined) {
      key = keys.has(id) ? id : soleBlockNamed(byName, [p.packageType, p.partNumber]);
      decided.set(id, key);
      if (key !== null && key !== id) aliases.set(id, key);
    }
    if (key !== null && key !== id) byGeometryName.push(i);
    if (key === null || !withOutline.has(key)) withoutOutline.push(i);
  }
  return { aliases, byGeometryName, withoutOutline, placementCount };
}

/** The key of the one block whose geometry name is one of `names`; null for none or several. */
function soleBlockNamed(byName: ReadonlyMap<string, ReadonlySet<string>>, names: readonly string[]): string | null {
  const found = new Set<string>();
  for (const raw of names) {
    const name = idfPartKeyPart(raw);
    if (name === "") continue;
    for (const key of byName.get(name) ?? []) found.add(key);
  }
  return found.size === 1 ? [...found][0] : null;
}

function refList(placements: readonly EmnPlacement[], indices: readonly number[]): string {
  const named = indices.slice(0, NAMED_IN_MESSAGE).map((i) => placements[i].refDes);
  const more = indices.length - named.length;
  return more > 0 ? `${named.join(", ")} and ${more.toLocaleString("en-US")} more` : named.join(", ");
}

/** "3 of 11 components get the default body: ..." for the import's notice; undefined when none does. */
export function defaultBodyNotice(emn: EmnParseResult, resolution: LibraryPartResolution, empName: string | null): string | undefined {
  const n = resolution.withoutOutline.length;
  if (n === 0) return undefined;
  const why = empName === null ? "no library file was found" : `${empName} has no outline for them`;
  return `${n.toLocaleString("en-US")} of ${resolution.placementCount.toLocaleString("en-US")} components get the default body, as ${why}: ${refList(emn.components, resolution.withoutOutline)}.`;
}

/**
 * The pair's own issues, as board file issues of the placement section: placements matched by a
 * geometry name, and placements left with the default body. Each is one warning at the first
 * placement it names.
 */
export function libraryPartIssues(emn: EmnParseResult, resolution: LibraryPartResolution, empName: string | null): ImportDiagnostic[] {
  const issues: ImportDiagnostic[] = [];
  const at = (i: number) => ({ lineNumber: emn.placementLines[i], section: "placementRaw", line: emn.sections.placementRaw[emn.placementLines[i] - 1] });
  const matched = resolution.byGeometryName;
  if (matched.length > 0) {
    issues.push(
      emnDiagnostic(
        "PLACEMENT_MATCHED_BY_GEOMETRY_NAME",
        `${matched.length.toLocaleString("en-US")} placement(s) name no library block by their package and part number; each took the one block whose geometry name is one of its names: ${refList(emn.components, matched)}.`,
        at(matched[0]),
      ),
    );
  }
  const missing = resolution.withoutOutline;
  if (missing.length > 0) {
    issues.push(emnDiagnostic("PLACEMENT_OUTLINE_MISSING", defaultBodyNotice(emn, resolution, empName)!, at(missing[0])));
  }
  return issues;
}
