// The symbols and fonts a re-packed job still needs. A features file names the symbols it draws
// in its table ("$<n> <name>"); a user symbol is the folder symbols/<name>/ of the job, itself a
// features file that may name further symbols. Text records ("T") and barcodes ("B") draw with
// the job's fonts/. Dropping either leaves layers that name what the archive lacks.
import { expandCompressedMembers, normalizeEntryPath, type ArchiveEntry } from "@/import/archive";
import { decodeLatin1 } from "@/import/archive/text";

const LAYER_FEATURES = /(?:^|\/)steps\/[^/]+\/(?:layers\/[^/]+\/features|profile)(?:\.Z)?$/i;
const SYMBOL_MEMBER = /(?:^|\/)symbols\/([^/]+)\//i;
const SYMBOL_FEATURES = /(?:^|\/)symbols\/([^/]+)\/features(?:\.Z)?$/i;
const FONT_MEMBER = /(?:^|\/)fonts\//i;
const TABLE_LINE = /^[ \t]*\$\d+[ \t]+(\S+)/gm;
const TEXT_RECORD = /^[ \t]*[TB][ \t]/m;

export interface FeatureNeeds {
  /** Symbol names, lower-cased. */
  symbols: Set<string>;
  /** Whether some feature draws text with a font. */
  text: boolean;
}

/** The symbols a features file's table names and whether it holds text or barcode records. */
export function readFeatureNeeds(text: string, into: FeatureNeeds = { symbols: new Set(), text: false }): FeatureNeeds {
  for (const [, name] of text.matchAll(TABLE_LINE)) into.symbols.add(name.toLowerCase());
  if (!into.text && TEXT_RECORD.test(text)) into.text = true;
  return into;
}

function featuresText(entry: ArchiveEntry): string {
  const plain = /\.Z$/.test(entry.path) ? expandCompressedMembers([entry], () => true)[0] : entry;
  return decodeLatin1(plain.data);
}

/**
 * The members of `dropped` that the kept entries need: every symbol folder a kept features file
 * names, directly or through another kept symbol, and fonts/ when any of them draws text.
 */
export function neededSymbolMembers(kept: readonly ArchiveEntry[], dropped: readonly ArchiveEntry[]): Set<ArchiveEntry> {
  const needs: FeatureNeeds = { symbols: new Set(), text: false };
  for (const entry of kept) if (LAYER_FEATURES.test(entry.path)) readFeatureNeeds(featuresText(entry), needs);
  const symbolFeatures = new Map<string, ArchiveEntry>();
  for (const entry of dropped) {
    const name = SYMBOL_FEATURES.exec(normalizeEntryPath(entry.path))?.[1].toLowerCase();
    if (name !== undefined && !symbolFeatures.has(name)) symbolFeatures.set(name, entry);
  }
  // A symbol drawn from other symbols names them in its own table.
  const pending = [...needs.symbols];
  const seen = new Set<string>();
  for (let name = pending.pop(); name !== undefined; name = pending.pop()) {
    if (seen.has(name)) continue;
    seen.add(name);
    const entry = symbolFeatures.get(name);
    if (entry === undefined) continue;
    const before = needs.symbols.size;
    readFeatureNeeds(featuresText(entry), needs);
    if (needs.symbols.size !== before) for (const more of needs.symbols) if (!seen.has(more)) pending.push(more);
  }
  const out = new Set<ArchiveEntry>();
  for (const entry of dropped) {
    const path = normalizeEntryPath(entry.path);
    const symbol = SYMBOL_MEMBER.exec(path)?.[1].toLowerCase();
    if ((symbol !== undefined && needs.symbols.has(symbol)) || (needs.text && FONT_MEMBER.test(path))) out.add(entry);
  }
  return out;
}
