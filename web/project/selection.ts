// The selection rules the store and the edit operations share.

/** The list without duplicates, each first occurrence in place. */
export function uniqueRefDes(refDesList: readonly string[]): string[] {
  return [...new Set(refDesList)];
}

/** The primary when it is still selected, else the first selected, else null. */
export function keepPrimaryRefDes(primary: string | null, selection: readonly string[]): string | null {
  if (primary !== null && selection.includes(primary)) return primary;
  return selection[0] ?? null;
}
