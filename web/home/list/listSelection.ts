// How clicks in the component list turn into selections: plain, Ctrl and Shift clicks on rows,
// clicks on group rows, the row menu's targets and "Select Same PN". Pure: each takes the list's
// current reading and answers the selection to commit and where the Shift anchor goes.
import { groupKeyOf, type ComponentListRow } from "./listModel";

export interface ListSelectionContext {
  /** The selected rows, in selection order. */
  selectedRows: readonly ComponentListRow[];
  primaryRefDes: string | null;
  anchorRefDes: string | null;
  /** The component rows shown, in display order (across groups). */
  displayedRows: readonly ComponentListRow[];
}

export interface SelectionCommit {
  refDesList: string[];
  primaryRefDes: string | null;
}

export interface ListSelectionResult {
  commit: SelectionCommit;
  /** undefined: the anchor stays where it is. */
  anchorRefDes?: string | null;
}

export interface ClickModifiers {
  shift: boolean;
  /** Ctrl or Meta. */
  ctrl: boolean;
}

const refDesOf = (rows: readonly ComponentListRow[]) => rows.map((row) => row.refDes);

function commitOf(refDesList: string[], primary: string | null | undefined): SelectionCommit {
  return { refDesList, primaryRefDes: primary ?? refDesList[0] ?? null };
}

export function rowClickSelection(ctx: ListSelectionContext, row: ComponentListRow, mods: ClickModifiers): ListSelectionResult {
  const selected = refDesOf(ctx.selectedRows);
  if (mods.shift && ctx.anchorRefDes !== null) {
    const from = ctx.displayedRows.findIndex((r) => r.refDes === ctx.anchorRefDes);
    const to = ctx.displayedRows.findIndex((r) => r.refDes === row.refDes);
    if (from >= 0 && to >= 0) {
      const range = refDesOf(ctx.displayedRows.slice(Math.min(from, to), Math.max(from, to) + 1));
      if (mods.ctrl) {
        const already = new Set(selected);
        return { commit: commitOf([...selected, ...range.filter((r) => !already.has(r))], row.refDes) };
      }
      return { commit: commitOf(range, row.refDes) };
    }
  }
  if (mods.ctrl) {
    if (selected.includes(row.refDes)) {
      const rest = selected.filter((r) => r !== row.refDes);
      const primary =
        ctx.primaryRefDes !== null && rest.includes(ctx.primaryRefDes) ? ctx.primaryRefDes : (rest[rest.length - 1] ?? null);
      return { commit: commitOf(rest, primary) };
    }
    return { commit: commitOf([...selected, row.refDes], row.refDes), anchorRefDes: row.refDes };
  }
  return { commit: commitOf([row.refDes], row.refDes), anchorRefDes: row.refDes };
}

export interface GroupClickInput {
  key: string;
  isExpandedByUser: boolean;
  /** The group's rows that match the search, in input order. */
  groupRows: readonly ComponentListRow[];
}

export interface GroupClickResult extends ListSelectionResult {
  expand: boolean;
}

export function groupClickSelection(ctx: ListSelectionContext, group: GroupClickInput): GroupClickResult {
  const selected = new Set(refDesOf(ctx.selectedRows));
  const groupRefDes = refDesOf(group.groupRows);
  const allSelected = groupRefDes.length > 0 && groupRefDes.every((r) => selected.has(r));
  if (group.isExpandedByUser && allSelected) {
    const inGroup = new Set(groupRefDes);
    const rest = refDesOf(ctx.selectedRows).filter((r) => !inGroup.has(r));
    const first = rest[0] ?? null;
    return { commit: commitOf(rest, first), anchorRefDes: first, expand: false };
  }
  const primary = ctx.primaryRefDes !== null && groupRefDes.includes(ctx.primaryRefDes) ? ctx.primaryRefDes : (groupRefDes[0] ?? null);
  return { commit: commitOf(groupRefDes, primary), anchorRefDes: primary, expand: true };
}

export interface MenuTargets {
  targetKeys: string[];
  /** Set when the right-clicked row was not selected: it becomes the whole selection. */
  reselect?: ListSelectionResult;
}

export function contextMenuTargets(ctx: ListSelectionContext, row: ComponentListRow): MenuTargets {
  const selected = refDesOf(ctx.selectedRows);
  if (selected.includes(row.refDes)) return { targetKeys: [...new Set(selected)] };
  return {
    targetKeys: [row.refDes],
    reselect: { commit: commitOf([row.refDes], row.refDes), anchorRefDes: row.refDes },
  };
}

/** The targets followed by every shown row sharing a part number (or "Unknown") with one of them. */
export function samePartNumberSelection(
  ctx: ListSelectionContext,
  targetKeys: readonly string[],
  rowByRefDes: ReadonlyMap<string, ComponentListRow>,
): ListSelectionResult {
  const keys = new Set<string>();
  for (const refDes of targetKeys) {
    const row = rowByRefDes.get(refDes);
    if (row) keys.add(groupKeyOf(row));
  }
  const chosen = [...targetKeys];
  const seen = new Set(chosen);
  for (const row of ctx.displayedRows) {
    if (keys.has(groupKeyOf(row)) && !seen.has(row.refDes)) {
      seen.add(row.refDes);
      chosen.push(row.refDes);
    }
  }
  const primary = ctx.primaryRefDes !== null && seen.has(ctx.primaryRefDes) ? ctx.primaryRefDes : (chosen[0] ?? null);
  return { commit: commitOf(chosen, primary), anchorRefDes: primary };
}

/** Where the row menu opens: kept inside the window with room for its panel. */
export function menuPosition(pointerX: number, pointerY: number, windowWidth: number, windowHeight: number): { x: number; y: number } {
  return {
    x: Math.min(pointerX, Math.max(8, windowWidth - 190)),
    y: Math.min(pointerY, Math.max(8, windowHeight - 210)),
  };
}
