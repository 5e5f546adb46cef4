// The geometry name each component's placement and library outline share in the cleaned IDF.
// An IDF outline carries one height, so a component whose own height differs from its part's
// names an outline of its own: the package name with "_H" and that height. That name must name
// no other package of the file, or the re-import gives both the one outline and height.
import { componentHeightMm } from "@/project/placement";

import type { ExportComponent } from "../ecxml/components";
import { sanitizeIdfName } from "../fileNames";

export const UNKNOWN_PACKAGE = "UNKNOWN_PKG";

function ownHeight({ instance, part }: ExportComponent): number | undefined {
  const own = componentHeightMm(instance, part);
  return own === undefined || own === part?.heightMm ? undefined : own;
}

/**
 * Each component's geometry name as written (quotes and line breaks made safe, the fallback for
 * none). Components with the same package and own height share a name; a name made for an own
 * height that another package already has, or that another package's own-height name took,
 * gets "_2", "_3" and so on until it names nothing else.
 */
export function idfGeometryNames(components: readonly ExportComponent[]): Map<ExportComponent, string> {
  const names = new Map<ExportComponent, string>();
  const taken = new Set<string>();
  // Many placements share a package: each package's name is made safe once.
  const safe = new Map<string | undefined, string>();
  const safeName = (text: string | undefined) => {
    let name = safe.get(text);
    if (name === undefined) safe.set(text, (name = sanitizeIdfName(text, UNKNOWN_PACKAGE)));
    return name;
  };
  const owned: { component: ExportComponent; own: number }[] = [];
  for (const c of components) {
    const own = ownHeight(c);
    if (own !== undefined) {
      owned.push({ component: c, own });
      continue;
    }
    const name = safeName(c.part?.packageType);
    names.set(c, name);
    taken.add(name);
  }
  // By the name the package and height give, the name it was given.
  const given = new Map<string, string>();
  for (const { component: c, own } of owned) {
    const wanted = safeName(`${c.part?.packageType ?? UNKNOWN_PACKAGE}_H${Number(own.toFixed(6))}`);
    let name = given.get(wanted);
    if (name === undefined) {
      name = wanted;
      for (let k = 2; taken.has(name); k++) name = `${wanted}_${k}`;
      given.set(wanted, name);
      taken.add(name);
    }
    names.set(c, name);
  }
  return names;
}
