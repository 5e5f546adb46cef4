import { afterEach, describe, expect, it, vi } from "vitest";

import {
  MENUS,
  handlerFor,
  isItemEnabled,
  runMenuAction,
  type AppMenubarProps,
  type BuiltInActions,
  type MenuContext,
  type MenuEntry,
} from "./menuModel";

type Item = MenuEntry & { kind: "item" };
const items = (): Item[] => MENUS.flatMap((m) => m.entries.filter((e): e is Item => e.kind === "item"));
const item = (label: string) => items().find((i) => i.label === label)!;

const ALL_HANDLER_KEYS: (keyof AppMenubarProps)[] = [
  "onImport", "onImportOdb", "onOpenProject", "onSaveProject", "onSaveProjectAs", "onNew",
  "onRefreshFromLibrary", "onEditStackup", "onExportIdf", "onExportOdb", "onExportCleanedEcxml",
  "onExportEcxml", "onExportThermalPadEcxml", "onExportMaterialMap", "onExportStepSolid",
  "onExportExcel", "onDiagnostics",
];
const allHandlers = (): AppMenubarProps => Object.fromEntries(ALL_HANDLER_KEYS.map((k) => [k, vi.fn()]));
const allBuiltIns = (): BuiltInActions => ({
  exportIdf: vi.fn(), exportCleanedEcxml: vi.fn(), exportStepSolid: vi.fn(), exportExcel: vi.fn(), exportDiagnostics: vi.fn(),
});

const enabledLabels = (ctx: MenuContext) => items().filter((i) => isItemEnabled(i, ctx)).map((i) => i.label);

const NAVIGATION = ["Home", "Workspace", "Clear", "Components Library", "Material Library", "Option", "用户指南", "检查更新", "关于"];
const AWAY_TO_HOME = ["Import IDF...", "Import ODB++...", "PCB Stackup Editor...", "Export Thermal Via ECXML", "Export Thermal Pad ECXML", "Export Layer Material Map"];
const BUILT_IN = ["Export IDF", "Export ECXML", "Export STEP Solid", "Export FloEFD EDA Bridge (Excel)", "Diagnostics"];

afterEach(() => vi.restoreAllMocks());

describe("the menus", () => {
  it("hold every item and separator in order", () => {
    const layout = MENUS.map((m) => [m.title, m.entries.map((e) => (e.kind === "separator" ? "---" : e.label))]);
    expect(layout).toEqual([
      ["File", ["Home", "Workspace", "---", "Clear", "Import IDF...", "Import ODB++...", "---", "Open Project...", "Save Project...", "Save Project As..."]],
      ["Library", ["Components Library", "Material Library", "---", "Refresh From Library"]],
      ["Tool", ["PCB Stackup Editor...", "Option", "---", "Export IDF", "Export ODB++", "Export ECXML", "Export Thermal Via ECXML",
        "Export Thermal Pad ECXML", "Export Layer Material Map", "Export STEP Solid", "Export FloEFD EDA Bridge (Excel)", "Diagnostics"]],
      ["Help", ["用户指南", "检查更新", "关于"]],
    ]);
  });

  it("name each handler item's console label and bind it to its own handler", () => {
    const runs = items().flatMap((i) => (i.action.kind === "run" ? [[i.label, i.action.prop, i.action.consoleName]] : []));
    expect(runs).toEqual([
      ["Import IDF...", "onImport", "Import IDF"],
      ["Import ODB++...", "onImportOdb", "Import ODB++"],
      ["Open Project...", "onOpenProject", "Open Project"],
      ["Save Project...", "onSaveProject", "Save Project"],
      ["Save Project As...", "onSaveProjectAs", "Save Project As"],
      ["Refresh From Library", "onRefreshFromLibrary", "Refresh From Library"],
      ["PCB Stackup Editor...", "onEditStackup", "PCB Stackup Editor"],
      ["Export IDF", "onExportIdf", "Export IDF"],
      ["Export ODB++", "onExportOdb", "Export ODB++"],
      ["Export ECXML", "onExportCleanedEcxml", "Export ECXML"],
      ["Export Thermal Via ECXML", "onExportEcxml", "Export Thermal Via ECXML"],
      ["Export Thermal Pad ECXML", "onExportThermalPadEcxml", "Export Thermal Pad ECXML"],
      ["Export Layer Material Map", "onExportMaterialMap", "Export Layer Material Map"],
      ["Export STEP Solid", "onExportStepSolid", "Export STEP Solid"],
      ["Export FloEFD EDA Bridge (Excel)", "onExportExcel", "Export FloEFD EDA Bridge (Excel)"],
      ["Diagnostics", "onDiagnostics", "Diagnostics"],
    ]);
  });

  it("route the navigation items", () => {
    const routes = items().flatMap((i) => (i.action.kind === "goTo" ? [[i.label, i.action.route]] : []));
    expect(routes).toEqual([
      ["Home", "/"], ["Workspace", "/workspace"], ["Components Library", "/library"],
      ["Material Library", "/material-library"], ["Option", "/settings"], ["用户指南", "/help"],
    ]);
  });
});

describe("enabled items", () => {
  const cases: Array<{ name: string; ctx: () => MenuContext; enabled: string[] }> = [
    { name: "Home without handlers", ctx: () => ({ pathname: "/", props: {}, builtIns: {} }), enabled: NAVIGATION },
    { name: "a page away from Home without handlers", ctx: () => ({ pathname: "/settings", props: {}, builtIns: {} }), enabled: [...NAVIGATION, ...AWAY_TO_HOME] },
    { name: "a help page without handlers", ctx: () => ({ pathname: "/help/exports", props: {}, builtIns: {} }), enabled: [...NAVIGATION, ...AWAY_TO_HOME] },
    { name: "Home with every handler", ctx: () => ({ pathname: "/", props: allHandlers(), builtIns: {} }), enabled: items().map((i) => i.label) },
    { name: "Home with the built-in actions and no handlers", ctx: () => ({ pathname: "/", props: {}, builtIns: allBuiltIns() }), enabled: [...NAVIGATION, ...BUILT_IN] },
    { name: "a library page with the built-in actions", ctx: () => ({ pathname: "/library", props: {}, builtIns: allBuiltIns() }), enabled: [...NAVIGATION, ...AWAY_TO_HOME, ...BUILT_IN] },
    {
      name: "Home with a handler given as undefined",
      ctx: () => ({ pathname: "/", props: { onOpenProject: undefined, onImport: vi.fn() }, builtIns: {} }),
      enabled: [...NAVIGATION, "Import IDF..."],
    },
  ];

  it.each(cases)("on $name", ({ ctx, enabled }) => {
    expect(new Set(enabledLabels(ctx()))).toEqual(new Set(enabled));
  });

  it("never disables Clear, even without a handler", () => {
    expect(isItemEnabled(item("Clear"), { pathname: "/", props: {}, builtIns: {} })).toBe(true);
  });
});

describe("handlerFor", () => {
  it("prefers the page's handler to the built-in action", () => {
    const page = vi.fn();
    const builtIn = vi.fn();
    const action = item("Export STEP Solid").action as Extract<MenuEntry, { kind: "item" }>["action"] & { kind: "run" };
    expect(handlerFor(action, { pathname: "/", props: { onExportStepSolid: page }, builtIns: { exportStepSolid: builtIn } })).toBe(page);
    expect(handlerFor(action, { pathname: "/", props: {}, builtIns: { exportStepSolid: builtIn } })).toBe(builtIn);
  });
});

describe("runMenuAction", () => {
  it("runs the fallback only when there is no handler", async () => {
    const fallback = vi.fn();
    await runMenuAction("Import IDF", undefined, fallback);
    expect(fallback).toHaveBeenCalledTimes(1);
    const handler = vi.fn();
    await runMenuAction("Import IDF", handler, fallback);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(fallback).toHaveBeenCalledTimes(1);
    await expect(runMenuAction("Open Project", undefined)).resolves.toBeUndefined();
  });

  it("waits for a handler's promise", async () => {
    let settled = false;
    await runMenuAction("Save Project", () => new Promise<void>((r) => setTimeout(() => ((settled = true), r()), 5)));
    expect(settled).toBe(true);
  });

  const failing: Array<[string, () => unknown]> = [
    ["throws", () => { throw new Error("boom"); }],
    ["rejects", () => Promise.reject(new Error("boom"))],
    ["rejects with a text", () => Promise.reject("Source file does not exist")],
  ];
  it.each(failing)("writes one console error and nothing else when the handler %s", async (_name, handler) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    await expect(runMenuAction("Export ODB++", handler)).resolves.toBeUndefined();
    expect(error).toHaveBeenCalledTimes(1);
    expect(error.mock.calls[0][0]).toBe("Export ODB++ failed:");
    expect(error.mock.calls[0]).toHaveLength(2);
    expect(log).not.toHaveBeenCalled();
  });
});
