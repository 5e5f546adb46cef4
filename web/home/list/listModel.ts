// What the component list shows: rows grouped under their part number, searched, sorted and
// flattened into the items the virtualised list renders. Pure, so the stages can be memoised
// one by one: the search does not resort, and expanding a group only re-flattens.
import type { ComponentInstance, PartDefinition, PcbProject } from "@/project/types";
import { getOwn } from "@/project/keyed";
import { finiteOr } from "@/project/numbers";
import { instancePowerW } from "@/project/power";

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
  return finiteOr(value, 0);
}

export function formatPower(value: unknown): string {
  return typeof value === "number" && Number.isFinite(value) ? value.toFixed(3) : "-";
}

export const groupKeyOf = (row: ComponentListRow): string => row.partNumber || UNKNOWN_GROUP;

/** Rows kept from the last build, by instance, so an edit rebuilds only the rows it touched. */
export type ComponentRowCache = WeakMap<ComponentInstance, { part: PartDefinition | undefined; row: ComponentListRow }>;

/** One row per instance, in the project's instance order. */
export function buildComponentRows(project: PcbProject | null, cache: ComponentRowCache = new WeakMap()): ComponentListRow[] {
  if (!project) return [];
  const rows: ComponentListRow[] = [];
  for (const key of Object.keys(project.instances)) rows.push(componentRowOf(project.instances[key], project, cache));
  return rows;
}

/** The list's row of one instance of `project`. */
export function componentRowOf(instance: ComponentInstance, project: PcbProject, cache: ComponentRowCache): ComponentListRow {
  const part = getOwn(project.parts, instance.partId);
  const cached = cache.get(instance);
  if (cached && cached.part === part) return cached.row;
  const row: ComponentListRow = {
    refDes: instance.refDes,
    partNumber: part?.partNumber ?? "",
    description: part?.description,
    packageType: part?.packageType,
    powerDissipationW: instancePowerW(instance, part),
    active: instance.active,
    visible: instance.visible,
  };
  cache.set(instance, { part, row });
  return row;
}

// The interface locale's collation, without numeric awareness: R10 sorts before R2.
const collator = new Intl.Collator();

/**
 * Each text's place in collation order, so sorting compares numbers instead of collating the
 * same strings again and again. A previous ranking that covers every text is handed back as it
 * is: an edit keeps the designators, so a 20,000-row board is collated once.
 */
export function rankTexts(texts: readonly string[], previous?: ReadonlyMap<string, number>): ReadonlyMap<string, number> {
  if (previous && texts.every((text) => previous.has(text))) return previous;
  const unique = [...new Set(texts)].sort((a, b) => collator.compare(a, b));
  return new Map(unique.map((text, index) => [text, index]));
}

/** A group of rows under one key, its rows already in display order. */
export interface SortedGroup {
  key: string;
  rows: ComponentListRow[];
}

/** Rows under their keys, keys in order of first appearance, rows in input order. */
export function groupRows(rows: readonly ComponentListRow[]): Map<string, ComponentListRow[]> {
  const byKey = new Map<string, ComponentListRow[]>();
  for (const row of rows) {
    const key = groupKeyOf(row);
    const list = byKey.get(key);
    if (list) list.push(row);
    else byKey.set(key, [row]);
  }
  return byKey;
}

/** A group's rows with the values sorting compares, read once per row list. */
export interface PreparedGroup {
  key: string;
  rows: readonly ComponentListRow[];
  rank: Int32Array;
  power: Float64Array;
  active: Uint8Array;
  /** The designator ranking `rank` was read from. */
  rankedBy: ReadonlyMap<string, number>;
}

function sameRows(a: readonly ComponentListRow[], b: readonly ComponentListRow[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/**
 * The groups ready to sort. A group of the previous preparation whose rows are all unchanged
 * is handed back as it was, with the orders already sorted for it: an edit re-sorts only the
 * groups it touched.
 */
export function prepareGroups(
  grouped: ReadonlyMap<string, readonly ComponentListRow[]>,
  refDesRank: ReadonlyMap<string, number>,
  previous: readonly PreparedGroup[] = [],
): PreparedGroup[] {
  const before = new Map<string, PreparedGroup>();
  for (const group of previous) if (group.rankedBy === refDesRank) before.set(group.key, group);
  const prepared: PreparedGroup[] = [];
  for (const [key, rows] of grouped) {
    const kept = before.get(key);
    if (kept && sameRows(kept.rows, rows)) {
      prepared.push(kept);
      continue;
    }
    const rank = new Int32Array(rows.length);
    const power = new Float64Array(rows.length);
    const active = new Uint8Array(rows.length);
    rows.forEach((row, i) => {
      rank[i] = refDesRank.get(row.refDes) ?? 0;
      power[i] = powerOrZero(row.powerDissipationW);
      active[i] = isActiveFlag(row) ? 1 : 0;
    });
    prepared.push({ key, rows, rank, power, active, rankedBy: refDesRank });
  }
  return prepared;
}

// Each group's rows in every order asked for so far, so flipping the sort back and forth
// sorts nothing again and hands back the same row lists (which keeps what is derived from them).
// One slot per (key, direction, active-only) of the eight orders.
const sortedRowsCache = new WeakMap<PreparedGroup, (ComponentListRow[] | undefined)[]>();

function sortedRowsOf(group: PreparedGroup, byPower: boolean, sign: number, activeOnly: boolean): ComponentListRow[] {
  let orders = sortedRowsCache.get(group);
  if (!orders) {
    orders = new Array(8);
    sortedRowsCache.set(group, orders);
  }
  const slot = (byPower ? 1 : 0) | (sign < 0 ? 2 : 0) | (activeOnly ? 4 : 0);
  const cached = orders[slot];
  if (cached) return cached;
  const { rows, rank, power, active } = group;
  let sorted: ComponentListRow[];
  if (activeOnly) {
    // Active rows first, each part in the order without the filter: what a stable sort on
    // (active, the rest) gives.
    const base = sortedRowsOf(group, byPower, sign, false);
    const activeRows: ComponentListRow[] = [];
    const inactiveRows: ComponentListRow[] = [];
    const isActive = new Map<ComponentListRow, boolean>();
    for (let i = 0; i < rows.length; i++) isActive.set(rows[i], active[i] === 1);
    for (const row of base) (isActive.get(row) ? activeRows : inactiveRows).push(row);
    sorted = activeRows.concat(inactiveRows);
  } else {
    const order: number[] = new Array(rows.length);
    for (let i = 0; i < rows.length; i++) order[i] = i;
    order.sort(byPower ? (a, b) => sign * (power[a] - power[b]) || sign * (rank[a] - rank[b]) : (a, b) => sign * (rank[a] - rank[b]));
    sorted = new Array(rows.length);
    for (let i = 0; i < order.length; i++) sorted[i] = rows[order[i]];
  }
  orders[slot] = sorted;
  return sorted;
}

/** Each group's rows in display order. Compares precomputed numbers only. */
export function sortGroupRows(groups: readonly PreparedGroup[], sort: ComponentListSort, activeOnly: boolean): SortedGroup[] {
  const sign = sort.direction === "desc" ? -1 : 1;
  const byPower = sort.key === "power";
  return groups.map((group) => ({ key: group.key, rows: sortedRowsOf(group, byPower, sign, activeOnly) }));
}

/** Rows grouped by key (keys in order of first appearance), each group's rows sorted. */
export function groupAndSortRows(
  rows: readonly ComponentListRow[],
  sort: ComponentListSort,
  activeOnly: boolean,
  refDesRank: ReadonlyMap<string, number> = rankTexts(rows.map((row) => row.refDes)),
): SortedGroup[] {
  return sortGroupRows(prepareGroups(groupRows(rows), refDesRank), sort, activeOnly);
}

// The four searched fields of a row, lower-cased and joined by a character no one types, so
// one `includes` tests them all. Kept per row: rows are never changed, only replaced.
const FIELD_SEPARATOR = "\u0001";
const haystacks = new WeakMap<ComponentListRow, string>();

function haystackOf(row: ComponentListRow): string {
  let text = haystacks.get(row);
  if (text === undefined) {
    text = [row.refDes, row.partNumber ?? "", row.description ?? "", row.packageType ?? ""].join(FIELD_SEPARATOR).toLowerCase();
    haystacks.set(row, text);
  }
  return text;
}

/** The searched text of every row, in row order. */
export function searchHaystacks(rows: readonly ComponentListRow[]): string[] {
  return rows.map(haystackOf);
}

function haystackMatches(haystack: string, needle: string): boolean {
  if (!needle.includes(FIELD_SEPARATOR)) return haystack.includes(needle);
  return haystack.split(FIELD_SEPARATOR).some((field) => field.includes(needle));
}

/** The rows a search matched: their positions in the row list, and the rows themselves. */
export interface SearchMatch {
  haystacks: readonly string[];
  needle: string;
  indices: number[];
  rows: ReadonlySet<ComponentListRow>;
}

/**
 * The rows that match the search, or null for an empty search (every row matches). A search
 * that extends the previous one only looks at the rows that one matched, so typing a longer
 * text gets faster with each letter.
 */
export function matchingRows(
  rows: readonly ComponentListRow[],
  search: string,
  haystacks: readonly string[] = searchHaystacks(rows),
  previous?: SearchMatch | null,
): SearchMatch | null {
  if (search === "") return null;
  const needle = search.toLowerCase();
  const narrowing = previous && previous.haystacks === haystacks && needle.startsWith(previous.needle);
  const indices: number[] = [];
  if (narrowing) {
    for (const i of previous.indices) if (haystackMatches(haystacks[i], needle)) indices.push(i);
  } else {
    for (let i = 0; i < haystacks.length; i++) if (haystackMatches(haystacks[i], needle)) indices.push(i);
  }
  return { haystacks, needle, indices, rows: new Set(indices.map((i) => rows[i])) };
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
  activeCount: number;
  visibleCount: number;
}

type GroupStates = Pick<ListedGroup, "activeState" | "visibleState" | "totalPower"> & {
  /** Rows whose own flags are on, whatever the active-only filter: what the header's boxes count. */
  activeCount: number;
  visibleCount: number;
};

// A group's boxes and total, by row list: an unfiltered group's rows keep their list while the
// sort flips, so only an edit or a search counts them again.
const groupStates = new WeakMap<readonly ComponentListRow[], { all?: GroupStates; activeOnly?: GroupStates }>();

function groupStatesOf(rows: readonly ComponentListRow[], activeOnly: boolean): GroupStates {
  let entry = groupStates.get(rows);
  if (!entry) {
    entry = {};
    groupStates.set(rows, entry);
  }
  const slot = activeOnly ? "activeOnly" : "all";
  const known = entry[slot];
  if (known) return known;
  let active = 0;
  let visible = 0;
  let ownVisible = 0;
  let totalPower = 0;
  for (const row of rows) {
    const isActive = isActiveFlag(row);
    const isVisible = coerceFlag(row.visible);
    if (isActive) active++;
    if (isVisible) ownVisible++;
    if (isVisible && (!activeOnly || isActive)) visible++;
    totalPower += powerOrZero(row.powerDissipationW);
  }
  const states = {
    activeState: triState(active, rows.length),
    visibleState: triState(visible, rows.length),
    totalPower,
    activeCount: active,
    visibleCount: ownVisible,
  };
  entry[slot] = states;
  return states;
}

// The last ranking of group keys: a board keeps its part numbers while it is sorted, searched
// and edited, so they are collated once rather than on every change.
let lastKeyRank: ReadonlyMap<string, number> = new Map();

/** Keys ordered by their lower-cased text, then by their own. */
function groupKeyRank(keys: readonly string[]): ReadonlyMap<string, number> {
  if (keys.every((key) => lastKeyRank.has(key))) return lastKeyRank;
  lastKeyRank = new Map(
    [...keys]
      .sort((a, b) => collator.compare(a.toLowerCase(), b.toLowerCase()) || collator.compare(a, b))
      .map((key, index) => [key, index]),
  );
  return lastKeyRank;
}

/** The groups after the search, in display order; groups without a matching row are left out. */
export function filterAndOrderGroups(
  groups: readonly SortedGroup[],
  match: SearchMatch | null,
  sort: ComponentListSort,
  activeOnly: boolean,
): ListedGroup[] {
  const listed: ListedGroup[] = [];
  // A search every row matches filters nothing.
  const filter = match !== null && match.indices.length < match.haystacks.length ? match.rows : null;
  for (const group of groups) {
    const rows = filter === null ? group.rows : group.rows.filter((row) => filter.has(row));
    if (rows.length === 0) continue;
    listed.push({ key: group.key, rows, ...groupStatesOf(rows, activeOnly) });
  }
  const keyOrder = groupKeyRank(listed.map((g) => g.key));
  const sign = sort.direction === "desc" ? -1 : 1;
  const activeRank = (state: TriState) => (state === true ? 0 : state === "indeterminate" ? 1 : 2);
  return listed.sort((a, b) => {
    if (activeOnly) {
      const rank = activeRank(a.activeState) - activeRank(b.activeState);
      if (rank !== 0) return rank;
    }
    if (sort.key === "power" && a.totalPower !== b.totalPower) return sign * (a.totalPower - b.totalPower);
    return sign * ((keyOrder.get(a.key) ?? 0) - (keyOrder.get(b.key) ?? 0));
  });
}

// One item per row for as long as the row lives, so re-flattening allocates no items.
const componentItems = new WeakMap<ComponentListRow, ComponentListComponentItem>();

function componentItemOf(row: ComponentListRow): ComponentListComponentItem {
  let item = componentItems.get(row);
  if (!item) {
    item = { type: "component", data: row };
    componentItems.set(row, item);
  }
  return item;
}

// A group's row items by row list, so a re-flatten after a sort flips back copies them whole.
const rowItemLists = new WeakMap<readonly ComponentListRow[], ComponentListComponentItem[]>();

function rowItemsOf(rows: readonly ComponentListRow[]): ComponentListComponentItem[] {
  let list = rowItemLists.get(rows);
  if (!list) {
    list = rows.map(componentItemOf);
    rowItemLists.set(rows, list);
  }
  return list;
}

const refDesLists = new WeakMap<readonly ComponentListRow[], string[]>();

function refDesListOf(rows: readonly ComponentListRow[]): string[] {
  let list = refDesLists.get(rows);
  if (!list) {
    list = rows.map((row) => row.refDes);
    refDesLists.set(rows, list);
  }
  return list;
}

export interface FlatList {
  items: ComponentListItem[];
  /** The component rows shown, in display order; gathered when first asked for (a Shift range). */
  readonly displayedRows: ComponentListRow[];
}

/** Where a row's item stands in the flat list, or -1 when it is not shown. */
export function itemIndexOf(flat: FlatList, row: ComponentListRow): number {
  for (let i = 0; i < flat.items.length; i++) {
    const item = flat.items[i];
    if (item.type === "component" && item.data === row) return i;
  }
  return -1;
}

/** Each group's item, followed by its rows when it is expanded (every group while searching). */
export function flattenGroups(groups: readonly ListedGroup[], expanded: ReadonlySet<string>, search: string): FlatList {
  const items: ComponentListItem[] = [];
  for (const group of groups) {
    const isExpanded = search !== "" || expanded.has(group.key);
    items.push({
      type: "group",
      partNumber: group.key,
      count: group.rows.length,
      activeState: group.activeState,
      isExpanded,
      refDesList: refDesListOf(group.rows),
      totalPower: group.totalPower,
      visibleState: group.visibleState,
    });
    if (!isExpanded) continue;
    const rowItems = rowItemsOf(group.rows);
    for (let i = 0; i < rowItems.length; i++) items.push(rowItems[i]);
  }
  let displayedRows: ComponentListRow[] | undefined;
  return {
    items,
    get displayedRows() {
      displayedRows ??= items.flatMap((item) => (item.type === "component" ? [item.data] : []));
      return displayedRows;
    },
  };
}

/** The header's boxes over every listed row: all active, all visible, any visible. */
export interface ListedTotals {
  allActive: boolean;
  allVisible: boolean;
  anyVisible: boolean;
}

export function listedTotals(groups: readonly ListedGroup[]): ListedTotals {
  let count = 0;
  let active = 0;
  let visible = 0;
  for (const group of groups) {
    count += group.rows.length;
    active += group.activeCount;
    visible += group.visibleCount;
  }
  return { allActive: count > 0 && active === count, allVisible: count > 0 && visible === count, anyVisible: visible > 0 };
}

/** What the list shows in one order: its groups, their items, and the header's totals. */
export interface ListedView {
  groups: ListedGroup[];
  flat: FlatList;
  totals: ListedTotals;
}

/** What a view is built from: the prepared rows, the search, the open groups and the order. */
export interface ListedViewInputs {
  prepared: readonly PreparedGroup[];
  match: SearchMatch | null;
  expanded: ReadonlySet<string>;
  search: string;
  sort: ComponentListSort;
  activeOnly: boolean;
}

export function listedView({ prepared, match, expanded, search, sort, activeOnly }: ListedViewInputs): ListedView {
  const groups = filterAndOrderGroups(sortGroupRows(prepared, sort, activeOnly), match, sort, activeOnly);
  return { groups, flat: flattenGroups(groups, expanded, search), totals: listedTotals(groups) };
}

/**
 * The views of one set of rows, search and open groups in each order asked for, so flipping
 * the sort back and forth hands back a view already built (the same items, so the virtualised
 * list only re-renders the rows in view). A change of any of those inputs starts afresh.
 */
export class ListedViewCache {
  private inputs: readonly unknown[] = [];
  private views = new Map<string, ListedView>();

  get(from: ListedViewInputs): ListedView {
    const { sort, activeOnly } = from;
    const inputs = [from.prepared, from.match, from.expanded, from.search];
    if (inputs.some((value, i) => value !== this.inputs[i])) {
      this.inputs = inputs;
      this.views = new Map();
    }
    const slot = `${sort.key} ${sort.direction} ${activeOnly}`;
    let view = this.views.get(slot);
    if (!view) {
      view = listedView(from);
      this.views.set(slot, view);
    }
    return view;
  }
}
