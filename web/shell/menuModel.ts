// The menu bar's four menus as data: what each item does and when it is enabled. Kept free of
// React so the whole table can be checked route by route.
import { EDITION } from "./edition";

export type MenuHandler = () => unknown;

/** The handlers a page hands the menu bar; an absent key and an undefined value mean the same. */
export interface AppMenubarProps {
  onImport?: MenuHandler;
  onImportOdb?: MenuHandler;
  onOpenProject?: MenuHandler;
  onSaveProject?: MenuHandler;
  onSaveProjectAs?: MenuHandler;
  /** Attached to "Clear" as its click handler itself; it is not awaited. */
  onNew?: MenuHandler;
  onRefreshFromLibrary?: MenuHandler;
  onEditStackup?: MenuHandler;
  onExportIdf?: MenuHandler;
  onExportOdb?: MenuHandler;
  onExportCleanedEcxml?: MenuHandler;
  onExportEcxml?: MenuHandler;
  onExportThermalPadEcxml?: MenuHandler;
  onExportMaterialMap?: MenuHandler;
  onExportStepSolid?: MenuHandler;
  onExportExcel?: MenuHandler;
  onDiagnostics?: MenuHandler;
}

type HandlerKey = Exclude<keyof AppMenubarProps, "onNew">;

/** The bar's own actions on the stored project, used while the page passes no handler. */
export type BuiltInActionKey = "exportIdf" | "exportCleanedEcxml" | "exportStepSolid" | "exportExcel" | "exportDiagnostics";
export type BuiltInActions = Partial<Record<BuiltInActionKey, MenuHandler>>;

/**
 * always: never disabled. handler: disabled while the page passes no handler. handlerOrAway:
 * disabled only on Home while the page passes no handler; elsewhere it takes the user Home.
 */
export type EnabledRule = "always" | "handler" | "handlerOrAway";

export type MenuAction =
  | { kind: "goTo"; route: string }
  | { kind: "clear" }
  | { kind: "run"; prop: HandlerKey; consoleName: string; builtIn?: BuiltInActionKey }
  | { kind: "updateDialog" }
  | { kind: "aboutDialog" };

export type MenuEntry = { kind: "separator" } | { kind: "item"; label: string; rule: EnabledRule; action: MenuAction };

export interface MenuDefinition {
  title: string;
  entries: MenuEntry[];
}

const SEPARATOR: MenuEntry = { kind: "separator" };
const goTo = (label: string, route: string): MenuEntry => ({ kind: "item", label, rule: "always", action: { kind: "goTo", route } });
const run = (
  label: string,
  rule: EnabledRule,
  prop: HandlerKey,
  consoleName: string,
  builtIn?: BuiltInActionKey,
): MenuEntry => ({ kind: "item", label, rule, action: { kind: "run", prop, consoleName, builtIn } });

const { copy } = EDITION;

export const MENUS: readonly MenuDefinition[] = [
  {
    title: "File",
    entries: [
      goTo("Home", "/"),
      goTo("Workspace", "/workspace"),
      SEPARATOR,
      { kind: "item", label: "Clear", rule: "always", action: { kind: "clear" } },
      run("Import IDF...", "handlerOrAway", "onImport", "Import IDF"),
      run("Import ODB++...", "handlerOrAway", "onImportOdb", "Import ODB++"),
      SEPARATOR,
      run("Open Project...", "handler", "onOpenProject", "Open Project"),
      run("Save Project...", "handler", "onSaveProject", "Save Project"),
      run("Save Project As...", "handler", "onSaveProjectAs", "Save Project As"),
    ],
  },
  {
    title: "Library",
    entries: [
      goTo("Components Library", "/library"),
      goTo("Material Library", "/material-library"),
      SEPARATOR,
      run("Refresh From Library", "handler", "onRefreshFromLibrary", "Refresh From Library"),
    ],
  },
  {
    title: "Tool",
    entries: [
      run("PCB Stackup Editor...", "handlerOrAway", "onEditStackup", "PCB Stackup Editor"),
      goTo("Option", "/settings"),
      SEPARATOR,
      run("Export IDF", "always", "onExportIdf", "Export IDF", "exportIdf"),
      run("Export ODB++", "handler", "onExportOdb", "Export ODB++"),
      run("Export ECXML", "always", "onExportCleanedEcxml", "Export ECXML", "exportCleanedEcxml"),
      run("Export Thermal Via ECXML", "handlerOrAway", "onExportEcxml", "Export Thermal Via ECXML"),
      run("Export Thermal Pad ECXML", "handlerOrAway", "onExportThermalPadEcxml", "Export Thermal Pad ECXML"),
      run("Export Layer Material Map", "handlerOrAway", "onExportMaterialMap", "Export Layer Material Map"),
      run("Export STEP Solid", "always", "onExportStepSolid", "Export STEP Solid", "exportStepSolid"),
      run("Export FloEFD EDA Bridge (Excel)", "always", "onExportExcel", "Export FloEFD EDA Bridge (Excel)", "exportExcel"),
      run("Diagnostics", "always", "onDiagnostics", "Diagnostics", "exportDiagnostics"),
    ],
  },
  {
    title: copy.helpMenu,
    entries: [
      goTo(copy.userGuide, "/help"),
      { kind: "item", label: copy.checkUpdates, rule: "always", action: { kind: "updateDialog" } },
      { kind: "item", label: copy.about, rule: "always", action: { kind: "aboutDialog" } },
    ],
  },
];

export interface MenuContext {
  /** The route path without its query string. */
  pathname: string;
  props: AppMenubarProps;
  builtIns: BuiltInActions;
}

/** The page's handler for an item, else its built-in action. */
export function handlerFor(action: MenuAction & { kind: "run" }, ctx: MenuContext): MenuHandler | undefined {
  return ctx.props[action.prop] ?? (action.builtIn ? ctx.builtIns[action.builtIn] : undefined);
}

export function isItemEnabled(entry: MenuEntry & { kind: "item" }, ctx: MenuContext): boolean {
  const { action, rule } = entry;
  if (action.kind !== "run") return true;
  const handler = handlerFor(action, ctx);
  switch (rule) {
    // An item with a built-in action always has something to run once that action is
    // installed; until then it behaves as an item that needs the page's handler.
    case "always":
    case "handler":
      return handler !== undefined;
    case "handlerOrAway":
      return handler !== undefined || ctx.pathname !== "/";
  }
}

/**
 * Runs a menu item's handler and waits for it. Without a handler it runs the fallback, if any.
 * A failure of the handler goes to the console only: the handler reports to the user itself.
 */
export async function runMenuAction(
  consoleName: string,
  handler: MenuHandler | undefined,
  fallback?: () => void,
): Promise<void> {
  if (handler === undefined) {
    fallback?.();
    return;
  }
  try {
    await handler();
  } catch (error) {
    console.error(`${consoleName} failed:`, error);
  }
}
