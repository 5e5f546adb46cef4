// The part id of an IDF part: its part number and package name, each without one pair of quotes.

/** One quote removed at each end on its own, then trimmed. */
export function idfPartKeyPart(text: string | null | undefined): string {
  let s = text ?? "";
  if (s.startsWith('"') || s.startsWith("'")) s = s.slice(1);
  if (s.endsWith('"') || s.endsWith("'")) s = s.slice(0, -1);
  return s.trim();
}

/** The part id of an IDF part: part number, then package name. */
export function idfPartKey(partNumber: string | null | undefined, packageType: string | null | undefined): string {
  return `${idfPartKeyPart(partNumber)}::${idfPartKeyPart(packageType)}`;
}
