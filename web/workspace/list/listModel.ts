// What the component list shows: rows grouped under their part number, searched, sorted and
// flattened into the items the virtualised list renders. Pure, so the stages can be memoised
// one by one: the search does not resort, and expanding a group only re-flattens.
import type { PcbProject } from "@/project/types";
import { getOwn } from "@/project/keyed";

/** One placed component as the list sees it; `active` and `visible` are read with `coerceFlag`. */
export interface ComponentListRow {
  refDes: string;
  partNumber: string;
  description?: string;
  packageType?: string;
  powerDissipationW?: number;
  active?: unknown;
  visible?: unknown;
}

export type ComponentListSortKey = "partNumber" | "power";
export type SortDirection = "asc" | "desc";
export type TriState = boolean | "indeterminate";

export interface ComponentListSort {
  key: ComponentListSortKey;
  direction: SortDirection;
}

export interface ComponentListGroupItem {
  type: "group";
  partNumber: string;
  count: number;
  activeState: TriState;
  isExpanded: boolean;
  refDesList: string[];
  totalPower: number;
  visibleState: TriState;
}

export interface ComponentListComponentItem {
  type: "component";
  data: ComponentListRow;
}

export type ComponentListItem = ComponentListGroupItem | ComponentListComponentItem;

export const UNKNOWN_GROUP = "Unknown";

/** Booleans as they are, numbers unless 0, "true"/"1"/"yes" and "false"/"0"/"no" as text. */
export function coerceFlag(value: unknown, fallback = true): boolean {
  if (typeof value === "boolean") return value;
  if (typeof value === "number") return value !== 0;
  if (typeof value === "string") {
    const text = value.trim().toLowerCase();
    if (text === "true" || text === "1" || text === "yes") return true;
    if (text === "false" || text === "0" || text === "no") return false;
  }
  return fallback;
}

export const isActiveFlag = (row: { active?: unknown }): boolean => coerceFlag(row.active);

export function isEffectivelyVisible(row: ComponentListRow, activeOnly: boolean): boolean {
  return coerceFlag(row.visible) && (!activeOnly || isActiveFlag(row));
}

export function powerOrZero(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

export function formatPower(value: unknown): string {
  return typeof value === "number" && Number.isFinite(value) ? value.toFixed(3) : "-";
}

export const groupKeyOf = (row: ComponentListRow): string => row.partNumber || UNKNOWN_GROUP;

/** One row per instance, in the project's instance order. */
export function buildComponentRows(project: PcbProject | null): ComponentListRow[] {
  if (!project) return [];
  const rows: ComponentListRow[] = [];
  for (const key of Object.keys(project.instances)) {
    const instance = project.instances[key];
    const part = getOwn(project.parts, instance.partId);
    rows.push({
      refDes: instance.refDes,
      partNumber: part?.partNumber ?? "",
      description: part?.description,
      packageType: part?.packageType,
      powerDissipationW: instance.powerDissipationW,
      active: instance.active,
      visible: instance.visible,
    });
  }
  return rows;
}

// The interface locale's collation, without numeric awareness: R10 sorts before R2.
const collator = new Intl.Collator();
const compareText = (a: string, b: string) => collator.compare(a, b);

/** A group of rows under one key, its rows already in display order. */
export interface SortedGroup {
  key: string;
  rows: ComponentListRow[];
}

interface IndexedRow {
  row: ComponentListRow;
  /** Lower-cased search fields: refDes, part number, description, package. */
  haystack: [string, string, string, string];
}

/** Rows grouped by key (keys in order of first appearance), each group's rows sorted. */
export function groupAndSortRows(rows: readonly ComponentListRow[], sort: ComponentListSort, activeOnly: boolean): SortedGroup[] {
  const byKey = new Map<string, ComponentListRow[]>();
  for (const row of rows) {
    const key = groupKeyOf(row);
    const list = byKey.get(key);
    if (list) list.push(row);
    else byKey.set(key, [row]);
  }
  const sign = sort.direction === "desc" ? -1 : 1;
  const compareRows = (a: ComponentListRow, b: ComponentListRow) => {
    if (activeOnly) {
      const rank = Number(isActiveFlag(b)) - Number(isActiveFlag(a));
      if (rank !== 0) return rank;
    }
    if (sort.key === "power") {
      const diff = powerOrZero(a.powerDissipationW) - powerOrZero(b.powerDissipationW);
      if (diff !== 0) return sign * diff;
    }
    return sign * compareText(a.refDes, b.refDes);
  };
  const groups: SortedGroup[] = [];
  for (const [key, list] of byKey) groups.push({ key, rows: list.slice().sort(compareRows) });
  return groups;
}

/** The lower-cased search fields of each row, computed once per row list. */
export function indexRowsForSearch(groups: readonly SortedGroup[]): Map<ComponentListRow, IndexedRow["haystack"]> {
  const index = new Map<ComponentListRow, IndexedRow["haystack"]>();
  for (const group of groups) {
    for (const row of group.rows) {
      index.set(row, [
        row.refDes.toLowerCase(),
        (row.partNumber ?? "").toLowerCase(),
        (row.description ?? "").toLowerCase(),
        (row.packageType ?? "").toLowerCase(),
      ]);
    }
  }
  return index;
}

export function rowMatchesSearch(haystack: readonly string[], search: string): boolean {
  if (search === "") return true;
  const needle = search.toLowerCase();
  return haystack.some((field) => field.includes(needle));
}

function triState(count: number, total: number): TriState {
  if (count === total) return true;
  return count === 0 ? false : "indeterminate";
}

/** A group with the rows that match the search, ready to be ordered and shown. */
export interface ListedGroup {
  key: string;
  rows: ComponentListRow[];
  activeState: TriState;
  visibleState: TriState;
  totalPower: number;
}

/** The groups after the search, in display order; groups without a matching row are left out. */
export function filterAndOrderGroups(
  groups: readonly SortedGroup[],
  index: Map<ComponentListRow, readonly string[]>,
  search: string,
  sort: ComponentListSort,
  activeOnly: boolean,
): ListedGroup[] {
  const listed: ListedGroup[] = [];
  for (const group of groups) {
    const rows = search === "" ? group.rows : group.rows.filter((row) => rowMatchesSearch(index.get(row) ?? [], search));
    if (rows.length === 0) continue;
    let active = 0;
    let visible = 0;
    let totalPower = 0;
    for (const row of rows) {
      if (isActiveFlag(row)) active++;
      if (isEffectivelyVisible(row, activeOnly)) visible++;
      totalPower += powerOrZero(row.powerDissipationW);
    }
    listed.push({
      key: group.key,
      rows,
      activeState: triState(active, rows.length),
      visibleState: triState(visible, rows.length),
      totalPower,
    });
  }
  const sign = sort.direction === "desc" ? -1 : 1;
  const activeRank = (state: TriState) => (state === true ? 0 : state === "indeterminate" ? 1 : 2);
  return listed.sort((a, b) => {
    if (activeOnly) {
      const rank = activeRank(a.activeState) - activeRank(b.activeState);
      if (rank !== 0) return rank;
    }
    const byValue =
      sort.key === "power" ? a.totalPower - b.totalPower : compareText(a.key.toLowerCase(), b.key.toLowerCase());
    if (byValue !== 0) return sign * byValue;
    return sign * compareText(a.key, b.key);
  });
}

export interface FlatList {
  items: ComponentListItem[];
  /** The component rows shown, in display order. */
  displayedRows: ComponentListRow[];
  /** Index of each shown component row's item in `items`. */
  itemIndexByRefDes: Map<string, number>;
}

/** Each group's item, followed by its rows when it is expanded (every group while searching). */
export function flattenGroups(groups: readonly ListedGroup[], expanded: ReadonlySet<string>, search: string): FlatList {
  const items: ComponentListItem[] = [];
  const displayedRows: ComponentListRow[] = [];
  const itemIndexByRefDes = new Map<string, number>();
  for (const group of groups) {
    const isExpanded = search !== "" || expanded.has(group.key);
    items.push({
      type: "group",
      partNumber: group.key,
      count: group.rows.length,
      activeState: group.activeState,
      isExpanded,
      refDesList: group.rows.map((row) => row.refDes),
      totalPower: group.totalPower,
      visibleState: group.visibleState,
    });
    if (!isExpanded) continue;
    for (const row of group.rows) {
      itemIndexByRefDes.set(row.refDes, items.length);
      items.push({ type: "component", data: row });
      displayedRows.push(row);
    }
  }
  return { items, displayedRows, itemIndexByRefDes };
}
