"use client";
// The list of placed components under their part numbers: search, sorting, Ctrl and Shift
// selection shared with the board views, tri-state active boxes, eye buttons and a row menu.
// Virtualised: only the rows in view are rendered, so a board of tens of thousands of parts
// scrolls as smoothly as a small one.
import { Check, Eye, EyeOff, Flame, ListFilter, Search, Tags, X } from "lucide-react";
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent, type PointerEvent, type RefObject } from "react";

import { cn } from "@/shell/cn";
import type { InstanceUpdate } from "@/home/editOperations";

import { ComponentListMenu, type ComponentListMenuState } from "./ComponentListMenu";
import { ComponentRow, GroupRow, ROW_GRID, ROW_HEIGHT_PX } from "./ComponentListRows";
import { followPrimaryStep } from "./followPrimary";
import {
  groupRows,
  itemIndexOf,
  ListedViewCache,
  prepareGroups,
  groupKeyOf,
  matchingRows,
  rankTexts,
  searchHaystacks,
  type SearchMatch,
  type PreparedGroup,
  isActiveFlag,
  type ComponentListGroupItem,
  type ComponentListItem,
  type ComponentListRow,
  type ComponentListSort,
  type ComponentListSortKey,
} from "./listModel";
import {
  contextMenuTargets,
  groupClickSelection,
  menuPosition,
  rowClickSelection,
  samePartNumberSelection,
  type ListSelectionContext,
  type ListSelectionResult,
} from "./listSelection";
import { VirtualRows, type VirtualRowsHandle } from "./VirtualRows";

export interface ComponentListProps {
  components: ComponentListRow[];
  onUpdateInstances?: (refDesList: readonly string[], update: InstanceUpdate) => void;
  onSelectRefDes?: (refDes: string | null) => void;
  onSelectRefDesList?: (refDesList: readonly string[], primary?: string | null) => void;
  primaryRefDes?: string | null;
  selectedRefDes?: readonly string[];
  showActiveOnly?: boolean;
  onShowActiveOnlyChange?: (value: boolean) => void;
}

const EMPTY: readonly string[] = [];

const itemIdentity = (item: ComponentListItem | undefined) =>
  item === undefined ? "" : item.type === "group" ? `g${item.partNumber}` : `c${item.data.refDes}`;

/**
 * Rows keep their elements by place, so when a sort or an edit moves rows, the elements at a
 * place pass to another row. Focus inside them belonged to the row that left: it is let go rather
 * than handed on.
 */
function useDropFocusOnMove(region: RefObject<HTMLElement | null>, items: readonly ComponentListItem[]) {
  const shown = useRef(items);
  useLayoutEffect(() => {
    const before = shown.current;
    shown.current = items;
    if (before === items) return;
    const focused = document.activeElement;
    if (!(focused instanceof HTMLElement) || !region.current?.contains(focused)) return;
    const place = focused.closest("[data-index]")?.getAttribute("data-index");
    if (place == null) return;
    const index = Number(place);
    if (itemIdentity(before[index]) !== itemIdentity(items[index])) focused.blur();
  }, [region, items]);
}

const NO_HAYSTACKS: readonly string[] = [];

interface InputOrder {
  /** Each row's place in the project's order, by designator. */
  readonly order: ReadonlyMap<string, number>;
  readonly byRefDes: ReadonlyMap<string, ComponentListRow>;
}

function lazyInputOrder(components: readonly ComponentListRow[]): InputOrder {
  let built: InputOrder | undefined;
  const build = (): InputOrder => {
    if (!built) {
      const order = new Map<string, number>();
      const byRefDes = new Map<string, ComponentListRow>();
      components.forEach((row, index) => {
        order.set(row.refDes, index);
        byRefDes.set(row.refDes, row);
      });
      built = { order, byRefDes };
    }
    return built;
  };
  return {
    get order() {
      return build().order;
    },
    get byRefDes() {
      return build().byRefDes;
    },
  };
}

/** Runs `work` once the page is idle; the returned function cancels it. */
function whenIdle(work: () => void): () => void {
  if (typeof requestIdleCallback === "function") {
    const handle = requestIdleCallback(work, { timeout: 2000 });
    return () => cancelIdleCallback(handle);
  }
  const handle = setTimeout(work, 200);
  return () => clearTimeout(handle);
}

/**
 * Whether a press selects its row at once, as a desktop list does on the button going down: the
 * mouse's primary button, not on a row's own box or eye. Touch and pen keep selecting on the
 * click, so a press that starts a scroll selects nothing.
 */
function selectsOnPress(e: PointerEvent): boolean {
  return e.button === 0 && e.pointerType === "mouse" && !(e.target instanceof Element && e.target.closest("input, button"));
}

/** The next sort after choosing a key: the same key flips, power starts descending. */
export function nextSort(current: ComponentListSort, key: ComponentListSortKey): ComponentListSort {
  if (current.key === key) return { key, direction: current.direction === "asc" ? "desc" : "asc" };
  return { key, direction: key === "power" ? "desc" : "asc" };
}

const iconButton =
  "flex size-7 items-center justify-center rounded text-[var(--muted-foreground)] hover:bg-neutral-500/15 hover:text-[var(--foreground)]";

// Memoised: an edit in the panel renders the column around the list, and the list, whose rows
// and selection are unchanged then, must not render with it.
export const ComponentList = memo(function ComponentList({
  components,
  onUpdateInstances,
  onSelectRefDes,
  onSelectRefDesList,
  primaryRefDes = null,
  selectedRefDes = EMPTY,
  showActiveOnly,
  onShowActiveOnlyChange,
}: ComponentListProps) {
  const [search, setSearch] = useState("");
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const [anchor, setAnchor] = useState<string | null>(null);
  const [sort, setSort] = useState<ComponentListSort>({ key: "partNumber", direction: "asc" });
  const [menu, setMenu] = useState<ComponentListMenuState | null>(null);
  const [localActiveOnly, setLocalActiveOnly] = useState(false);
  const activeOnly = showActiveOnly ?? localActiveOnly;
  const rowsView = useRef<VirtualRowsHandle>(null);
  const region = useRef<HTMLDivElement>(null);

  // Stages, each recomputed only when its own inputs change: a keystroke in the search only
  // filters rows already grouped, sorted and indexed.
  const lastRank = useRef<ReadonlyMap<string, number> | undefined>(undefined);
  const refDesRank = useMemo(() => {
    lastRank.current = rankTexts(components.map((row) => row.refDes), lastRank.current);
    return lastRank.current;
  }, [components]);
  const lastPrepared = useRef<PreparedGroup[]>([]);
  const prepared = useMemo(() => {
    lastPrepared.current = prepareGroups(groupRows(components), refDesRank, lastPrepared.current);
    return lastPrepared.current;
  }, [components, refDesRank]);
  // Gathered only while a search is typed: an edit without one does not walk every row for it.
  const searching = search !== "";
  const haystacks = useMemo(() => (searching ? searchHaystacks(components) : NO_HAYSTACKS), [components, searching]);
  const lastMatch = useRef<SearchMatch | null>(null);
  const match = useMemo(() => {
    lastMatch.current = matchingRows(components, search, haystacks, lastMatch.current);
    return lastMatch.current;
  }, [components, search, haystacks]);
  const views = useRef<ListedViewCache | null>(null);
  const view = useMemo(() => {
    views.current ??= new ListedViewCache();
    return views.current.get({ prepared, match, expanded, search, sort, activeOnly });
  }, [prepared, match, expanded, search, sort, activeOnly]);
  const { groups: listedGroups, flat, totals } = view;
  // The two orders the header's sort buttons lead to are built while the page is idle, so the
  // first sort after an edit, a search or a group opening only re-renders the rows in view.
  useEffect(() => {
    const cache = views.current;
    if (!cache) return;
    return whenIdle(() => {
      for (const next of [nextSort(sort, "partNumber"), nextSort(sort, "power")]) cache.get({ prepared, match, expanded, search, sort: next, activeOnly });
    });
  }, [prepared, match, expanded, search, sort, activeOnly]);
  useDropFocusOnMove(region, flat.items);
  // Built when a click first asks for it, not at every edit of a large board.
  const inputOrder = useMemo(() => lazyInputOrder(components), [components]);
  const filteredRefDes = () => latest.current.listedGroups.flatMap((g) => g.rows.map((r) => r.refDes));
  const selectedSet = useMemo(() => new Set(selectedRefDes), [selectedRefDes]);
  const primaryRow = useMemo(
    () => (primaryRefDes !== null ? (components.find((row) => row.refDes === primaryRefDes) ?? null) : null),
    [components, primaryRefDes],
  );

  // Read by the callbacks, so the memoised rows need not re-render when the selection moves.
  const latest = useRef({ selectedRefDes, primaryRefDes, anchor, flat, inputOrder, listedGroups, expanded, search });
  latest.current = { selectedRefDes, primaryRefDes, anchor, flat, inputOrder, listedGroups, expanded, search };

  const selectionContext = useCallback((): ListSelectionContext => {
    const l = latest.current;
    const selectedRows: ComponentListRow[] = [];
    for (const refDes of l.selectedRefDes) {
      const row = l.inputOrder.byRefDes.get(refDes);
      if (row) selectedRows.push(row);
    }
    return { selectedRows, primaryRefDes: l.primaryRefDes, anchorRefDes: l.anchor, displayedRows: l.flat.displayedRows };
  }, []);

  const props = useRef({ onSelectRefDes, onSelectRefDesList, onUpdateInstances });
  props.current = { onSelectRefDes, onSelectRefDesList, onUpdateInstances };

  // The primary a Shift range made: the anchor stays where the range started.
  const rangePrimary = useRef<string | null>(null);
  const apply = useCallback((result: ListSelectionResult, ranged = false) => {
    const { commit } = result;
    const { onSelectRefDesList: selectList, onSelectRefDes: selectOne } = props.current;
    const primary = commit.primaryRefDes ?? commit.refDesList[0] ?? null;
    rangePrimary.current = ranged ? primary : null;
    if (selectList) selectList(commit.refDesList, primary);
    else selectOne?.(commit.primaryRefDes);
    if (result.anchorRefDes !== undefined) setAnchor(result.anchorRefDes);
  }, []);

  const update = useCallback((refDesList: readonly string[], change: InstanceUpdate) => {
    if (refDesList.length > 0) props.current.onUpdateInstances?.(refDesList, change);
  }, []);

  // The anchor follows the primary row when a plain or Ctrl click, another view or a new
  // project moves it; a Shift range leaves it where the range started.
  const primaryRowRefDes = primaryRow?.refDes ?? null;
  useEffect(() => {
    if (primaryRowRefDes === null || primaryRowRefDes === rangePrimary.current) return;
    rangePrimary.current = null;
    setAnchor(primaryRowRefDes);
  }, [primaryRowRefDes]);

  // Opening the primary's group once, then centring it whenever its place in the list moves.
  const lastSeenKey = useRef<string | null>(null);
  const lastScrolled = useRef<{ refDes: string; index: number } | null>(null);
  useEffect(() => {
    const key = primaryRow ? groupKeyOf(primaryRow) : null;
    const index = primaryRow ? itemIndexOf(flat, primaryRow) : -1;
    const step = followPrimaryStep({ primaryGroupKey: key, lastSeenKey: lastSeenKey.current, search, expanded, primaryItemIndex: index });
    lastSeenKey.current = key;
    if (step.kind === "expand") {
      setExpanded((prev) => new Set(prev).add(step.key));
    } else if (step.kind === "scroll" && primaryRow) {
      const done = lastScrolled.current;
      if (!done || done.refDes !== primaryRow.refDes || done.index !== step.index) {
        lastScrolled.current = { refDes: primaryRow.refDes, index: step.index };
        rowsView.current?.scrollToIndex(step.index, { behavior: "smooth" });
      }
    } else {
      lastScrolled.current = null;
    }
  }, [primaryRow, flat, expanded, search]);

  // Set by a press that selected; the click of the same press then selects nothing again. A click
  // without a press (detail 0: assistive tools, a script) always selects.
  const pressSelected = useRef(false);
  const spentByPress = useCallback((e: MouseEvent) => {
    const spent = pressSelected.current && e.detail > 0;
    pressSelected.current = false;
    return spent;
  }, []);

  const selectRow = useCallback(
    (row: ComponentListRow, e: MouseEvent) => {
      const result = rowClickSelection(selectionContext(), row, { shift: e.shiftKey, ctrl: e.ctrlKey || e.metaKey });
      apply(result, e.shiftKey && result.anchorRefDes === undefined);
    },
    [apply, selectionContext],
  );
  const onRowPress = useCallback(
    (row: ComponentListRow, e: PointerEvent) => {
      pressSelected.current = selectsOnPress(e);
      if (pressSelected.current) selectRow(row, e);
    },
    [selectRow],
  );
  const onRowClick = useCallback(
    (row: ComponentListRow, e: MouseEvent) => {
      if (!spentByPress(e)) selectRow(row, e);
    },
    [selectRow, spentByPress],
  );

  const selectGroup = useCallback(
    (key: string) => {
      const l = latest.current;
      const group = l.listedGroups.find((g) => g.key === key);
      if (!group) return;
      const groupRows = group.rows.slice().sort((a, b) => (l.inputOrder.order.get(a.refDes) ?? 0) - (l.inputOrder.order.get(b.refDes) ?? 0));
      const result = groupClickSelection(selectionContext(), { key, isExpandedByUser: l.expanded.has(key), groupRows });
      apply(result);
      setExpanded((prev) => {
        const next = new Set(prev);
        if (result.expand) next.add(key);
        else next.delete(key);
        return next;
      });
    },
    [apply, selectionContext],
  );
  const onGroupPress = useCallback(
    (key: string, e: PointerEvent) => {
      pressSelected.current = selectsOnPress(e);
      if (pressSelected.current) selectGroup(key);
    },
    [selectGroup],
  );
  const onGroupClick = useCallback(
    (key: string, e: MouseEvent) => {
      if (!spentByPress(e)) selectGroup(key);
    },
    [selectGroup, spentByPress],
  );

  const onRowContextMenu = useCallback(
    (row: ComponentListRow, e: MouseEvent) => {
      e.preventDefault();
      const targets = contextMenuTargets(selectionContext(), row);
      if (targets.reselect) apply(targets.reselect);
      setMenu({ ...menuPosition(e.clientX, e.clientY, window.innerWidth, window.innerHeight), targetKeys: targets.targetKeys });
    },
    [apply, selectionContext],
  );

  const onToggleRowActive = useCallback((row: ComponentListRow) => update([row.refDes], { active: !isActiveFlag(row) }), [update]);
  const onToggleRowVisible = useCallback(
    (row: ComponentListRow, effectivelyVisible: boolean) => update([row.refDes], { visible: !effectivelyVisible }),
    [update],
  );
  const onToggleGroupActive = useCallback(
    (item: ComponentListGroupItem) => update(item.refDesList, { active: item.activeState !== true }),
    [update],
  );
  const onToggleGroupVisible = useCallback(
    (item: ComponentListGroupItem) => update(item.refDesList, { visible: item.visibleState !== true }),
    [update],
  );

  const { allActive, allVisible, anyVisible } = totals;

  const closeMenu = useCallback(() => setMenu(null), []);
  const menuActions = useMemo(() => {
    const targets = menu?.targetKeys ?? [];
    return {
      onSelectSamePartNumber: () => apply(samePartNumberSelection(selectionContext(), targets, latest.current.inputOrder.byRefDes)),
      onActivate: onUpdateInstances ? () => update(targets, { active: true }) : undefined,
      onDeactivate: onUpdateInstances ? () => update(targets, { active: false }) : undefined,
      onHide: () => update(targets, { visible: false }),
      onHideOthers: () => {
        update(targets, { visible: true });
        const chosen = new Set(targets);
        // Every other row, the search ignored; applied to the project the first update produced.
        update(components.map((r) => r.refDes).filter((r) => !chosen.has(r)), { visible: false });
      },
    };
  }, [menu, apply, selectionContext, update, onUpdateInstances, components]);

  const renderRow = useCallback(
    (_index: number, item: ComponentListItem) =>
      item.type === "group" ? (
        <GroupRow item={item} onClick={onGroupClick} onPress={onGroupPress} onToggleActive={onToggleGroupActive} onToggleVisible={onToggleGroupVisible} />
      ) : (
        <ComponentRow
          row={item.data}
          selected={selectedSet.has(item.data.refDes)}
          activeOnly={activeOnly}
          onClick={onRowClick}
          onPress={onRowPress}
          onContextMenu={onRowContextMenu}
          onToggleActive={onToggleRowActive}
          onToggleVisible={onToggleRowVisible}
        />
      ),
    [
      onGroupClick,
      onGroupPress,
      onToggleGroupActive,
      onToggleGroupVisible,
      selectedSet,
      activeOnly,
      onRowClick,
      onRowPress,
      onRowContextMenu,
      onToggleRowActive,
      onToggleRowVisible,
    ],
  );

  return (
    <div ref={region} className="flex h-full min-h-0 flex-col" aria-label="Component list" role="region">
      <div className="flex shrink-0 items-center gap-1.5 border-b border-[var(--border)] p-2">
        <div className="relative min-w-0 flex-1">
          <Search size={14} className="pointer-events-none absolute top-1/2 left-2 -translate-y-1/2 text-[var(--muted-foreground)]" />
          <input
            type="text"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            placeholder="Search components..."
            aria-label="Search components"
            className="h-7 w-full rounded-md border border-[var(--border)] bg-transparent pr-7 pl-7 text-xs placeholder:text-[var(--muted-foreground)] focus:border-blue-500 focus:outline-none"
          />
          {search !== "" && (
            <button type="button" title="Clear search" aria-label="Clear search" onClick={() => setSearch("")} className="absolute top-1/2 right-1 -translate-y-1/2 rounded p-0.5 hover:bg-neutral-500/15">
              <X size={12} />
            </button>
          )}
        </div>
        <button
          type="button"
          title={activeOnly ? "Show all components" : "Show active only"}
          aria-label={activeOnly ? "Show all components" : "Show active only"}
          aria-pressed={activeOnly}
          onClick={() => (onShowActiveOnlyChange ? onShowActiveOnlyChange(!activeOnly) : setLocalActiveOnly(!activeOnly))}
          className={cn(
            "flex size-7 shrink-0 items-center justify-center rounded-md",
            activeOnly ? "bg-[var(--secondary)] text-[var(--secondary-foreground)]" : "border border-[var(--border)] hover:bg-neutral-500/15",
          )}
        >
          <ListFilter size={14} />
        </button>
      </div>
      <div className={cn(ROW_GRID, "shrink-0 border-b border-[var(--border)] pr-[23px] pl-2 text-xs")}>
        <div className="flex justify-center">
          <button
            type="button"
            aria-label="Toggle filtered active"
            title={allActive ? "Deactivate filtered" : "Activate filtered"}
            onClick={() => update(filteredRefDes(), { active: !allActive })}
            className={cn(iconButton, allActive && "text-emerald-600 dark:text-emerald-400")}
          >
            <Check size={14} />
          </button>
        </div>
        <div>
          <button type="button" title="Sort by part number" aria-label="Sort by part number" onClick={() => setSort((s) => nextSort(s, "partNumber"))} className={iconButton}>
            <Tags size={14} />
          </button>
        </div>
        <div className="flex justify-end">
          <button type="button" title="Sort by power" aria-label="Sort by power" onClick={() => setSort((s) => nextSort(s, "power"))} className={iconButton}>
            <Flame size={14} />
          </button>
        </div>
        <div className="flex justify-center">
          <button
            type="button"
            aria-label="Toggle all visibility"
            title={allVisible ? "Hide filtered" : "Show filtered"}
            onClick={() => update(filteredRefDes(), { visible: !allVisible })}
            className={iconButton}
          >
            {anyVisible ? <Eye size={14} /> : <EyeOff size={14} />}
          </button>
        </div>
      </div>
      {flat.items.length === 0 ? (
        <p className="p-4 text-center text-xs text-[var(--muted-foreground)]">No components found.</p>
      ) : (
        <VirtualRows
          handle={rowsView}
          role="grid"
          aria-label="Components"
          // Opaque, so the browser can scroll it as a layer of its own instead of painting the
          // rows again into the page on every frame.
          className="min-h-0 flex-1 bg-[var(--background)] [contain:strict]"
          items={flat.items}
          rowHeight={ROW_HEIGHT_PX}
          renderRow={renderRow}
          // Two rows beyond each edge: enough that a scroll never shows the list unfilled, few
          // enough that a sort or a scroll frame updates little more than the rows in view.
          overscan={2}
        />
      )}
      {menu && <ComponentListMenu menu={menu} actions={menuActions} onClose={closeMenu} />}
    </div>
  );
});
