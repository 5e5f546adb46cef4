// Component records of an ODB++ job (eda/data texts and the components files of component
// layers) and their rewrite: records of inactive components dropped, the library's
// junction-to-board and junction-to-case resistances injected in place of any the record carried.
import { tokenizeLine } from "@/import/archive";
import type { PartRecord } from "@/project/libraryRecords";

export interface CmpRecord {
  refDes: string;
  packageName?: string;
}

const CMP_LINE = /^\s*CMP(?:\s|$)/i;
const SIDE_WORDS = new Set(["TOP", "BOTTOM", "T", "B", "0", "1"]);
const REPLACED_ATTRIBUTES = new Set(["r_ja", "rjb", "rjc"]);

function keyValue(line: string, key: string): string | undefined {
  const match = new RegExp(`(?:^|[\\s;,])${key}\\s*=\\s*"?([^\\s"]+)`, "i").exec(line);
  return match?.[1];
}

function isDigits(text: string | undefined): boolean {
  return text !== undefined && /^\d+$/.test(text);
}

/** The record of a CMP line, or nothing when it is no component record or names no reference designator. */
export function parseCmpLine(line: string): CmpRecord | undefined {
  if (!CMP_LINE.test(line)) return undefined;
  let refDes = keyValue(line, "REFDES") ?? keyValue(line, "REF");
  let packageName =
    keyValue(line, "PKG") ?? /(?:^|[\s;,])PKG\s+"?([^\s"=]+)/i.exec(line)?.[1] ?? keyValue(line, "PART") ?? keyValue(line, "PN");
  if (refDes === undefined || packageName === undefined) {
    const tokens = tokenizeLine(line.replace(/^\s*CMP\s*/i, ""));
    if (tokens.length >= 7) {
      let refDefault: string | undefined;
      let packageDefault: string | undefined;
      if (isDigits(tokens[0]) && SIDE_WORDS.has(tokens[5].toUpperCase())) {
        packageDefault = tokens[6];
        refDefault = tokens[7] ?? tokens[6];
      } else if (isDigits(tokens[0])) {
        refDefault = tokens[5];
        packageDefault = tokens[6];
      } else {
        refDefault = tokens[0];
        packageDefault = tokens[6];
      }
      refDes ??= refDefault;
      packageName ??= packageDefault;
    }
  }
  if (!refDes) return undefined;
  return packageName ? { refDes, packageName } : { refDes };
}

/** The number in its shortest exact text: plain decimal, exponent form below 1e-6 or from 1e21. */
export function odbNumberText(value: number): string {
  return String(value);
}

export interface PartIndex {
  byPartNumber: Map<string, PartRecord>;
  byPackage: Map<string, PartRecord>;
}

export function indexParts(records: readonly PartRecord[]): PartIndex {
  const index: PartIndex = { byPartNumber: new Map(), byPackage: new Map() };
  for (const record of records) {
    index.byPartNumber.set(record.partNumber, record);
    if (record.packageType) index.byPackage.set(record.packageType, record);
  }
  return index;
}

function lookUp(record: CmpRecord, index: PartIndex): PartRecord | undefined {
  const pkg = record.packageName;
  return (pkg !== undefined ? (index.byPartNumber.get(pkg) ?? index.byPackage.get(pkg)) : undefined) ?? index.byPartNumber.get(record.refDes);
}

export interface EdaRewrite {
  text: string;
  /** Per component record of the text, in order: whether it was kept. */
  keptRecords: boolean[];
  cmpCount: number;
  keptCmpCount: number;
  injectedCount: number;
}

/** How a kind of record file writes one named value of a component. */
export interface ResistanceSyntax {
  line: (name: string, value: string) => string;
  /** The lower-cased name a line of the block sets, or nothing for other lines. */
  nameOf: (line: string) => string | undefined;
}

export const EDA_ATTRIBUTES: ResistanceSyntax = {
  line: (name, value) => `ATT ${name}=${value}`,
  nameOf: (line) => /^\s*ATT\s+([A-Za-z0-9_]+)/i.exec(line)?.[1].toLowerCase(),
};

// A components file knows only CMP, PRP and TOP records in a component block (attributes sit
// in the CMP line's ";n=v" list, indexed by the file's "@n" names); its free-form values are
// property records, PRP <name> '<value>', so the resistances go there, ahead of the toeprints.
export const COMPONENT_PROPERTIES: ResistanceSyntax = {
  line: (name, value) => `PRP ${name} '${value}'`,
  nameOf: (line) => /^\s*PRP\s+([A-Za-z0-9_]+)(?!\S)/i.exec(line)?.[1].toLowerCase(),
};

/**
 * `importLine` gives a line as the import decoded it: names are compared in that form, while
 * the lines kept are written as they were.
 */
export function rewriteEdaData(
  text: string,
  activeSet: ReadonlySet<string> | null,
  index: PartIndex,
  syntax: ResistanceSyntax = EDA_ATTRIBUTES,
  importLine: (line: string) => string = (line) => line,
): EdaRewrite {
  const out: string[] = [];
  const keptRecords: boolean[] = [];
  let cmpCount = 0;
  let keptCmpCount = 0;
  let injectedCount = 0;
  // Inside a component block: whether its lines are kept.
  let block: "none" | "kept" | "dropped" = "none";
  for (const line of text.split(/\r?\n/)) {
    const record = CMP_LINE.test(line) ? parseCmpLine(importLine(line)) : undefined;
    if (record) {
      cmpCount++;
      const keep = !activeSet || activeSet.has(record.refDes.toUpperCase());
      keptRecords.push(keep);
      if (!keep) {
        block = "dropped";
        continue;
      }
      block = "kept";
      keptCmpCount++;
      out.push(line);
      const part = lookUp(record, index);
      let injected = false;
      for (const [name, value] of [["rjb", part?.rjb], ["rjc", part?.rjc]] as const) {
        if (typeof value === "number" && Number.isFinite(value)) {
          out.push(syntax.line(name, odbNumberText(value)));
          injected = true;
        }
      }
      if (injected) injectedCount++;
      continue;
    }
    if (block === "dropped") continue;
    if (block === "kept") {
      const name = syntax.nameOf(line);
      if (name !== undefined && REPLACED_ATTRIBUTES.has(name)) continue;
    }
    out.push(line);
  }
  return { text: out.join("\n"), keptRecords, cmpCount, keptCmpCount, injectedCount };
}

/** Distinct packages, then distinct reference designators, in first-appearance order. */
export function lookupList(texts: readonly string[]): string[] {
  const packages: string[] = [];
  const refs: string[] = [];
  for (const text of texts) {
    for (const line of text.split(/\r?\n/)) {
      const record = parseCmpLine(line);
      if (!record) continue;
      if (record.packageName) packages.push(record.packageName);
      refs.push(record.refDes);
    }
  }
  return [...new Set([...packages, ...refs])];
}
