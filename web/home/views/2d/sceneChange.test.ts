import { describe, expect, it } from "vitest";

import { footprintLoopsByPart, type FootprintShapeMemo } from "../geometry/footprints";
import { computeHeatmapStats, effectiveBounds, NO_OVERRIDE, type ColorMode, type LegendRangeOverride } from "../geometry/heatmap";
import { makeComponent } from "../geometry/testComponents";
import type { ComponentInstance, ResolvedComponent } from "@/project/types";

import { createDrawCaches, drawBoard, SPRITE_ZOOM_LIMIT, type BoardScene } from "./draw";
import { scenesDrawAlike, selectionChange } from "./sceneChange";

/** A context that writes down every call and every property set, in order: what a draw paints. */
function recordingContext(log: string[]): CanvasRenderingContext2D {
  return new Proxy({} as CanvasRenderingContext2D, {
    get: (_target, name) => (...args: unknown[]) => log.push(`${String(name)}(${JSON.stringify(args)})`),
    set: (_target, name, value) => {
      log.push(`${String(name)}=${JSON.stringify(value)}`);
      return true;
    },
  });
}

const VIEW = { cx: 0, cy: 0, zoom: SPRITE_ZOOM_LIMIT * 2 };
const SIZE = { width: 400, height: 300 };

/** What the view paints for the scene, drawn with footprints as paths so every colour shows. */
function drawnLog(scene: BoardScene): string[] {
  const log: string[] = [];
  drawBoard(recordingContext(log), scene, VIEW, SIZE, createDrawCaches());
  return log;
}

const OUTLINE = [[{ x: -8, y: -5 }, { x: 8, y: -5 }, { x: 8, y: 5 }, { x: -8, y: 5 }]];
const HOLES = [{ x: 6, y: 3, dia: 1 }];

interface SceneInputs {
  holes?: readonly { x: number; y: number; dia: number }[];
  mode?: ColorMode;
  selected?: readonly string[];
  powerOverride?: LegendRangeOverride;
}

// As in the view: a part keeps its loops from one scene to the next.
const shapeMemo: FootprintShapeMemo = new WeakMap();

function sceneOf(components: ResolvedComponent[], { holes = HOLES, mode = "side", selected = [], powerOverride = NO_OVERRIDE }: SceneInputs = {}): BoardScene {
  const stats = computeHeatmapStats(components, "all");
  return {
    components,
    shapes: footprintLoopsByPart(components, shapeMemo),
    outline: OUTLINE,
    holes: holes.map((h) => ({ ...h })),
    selected: new Set(selected),
    sideFilter: "all",
    sourceFormat: undefined,
    fill: {
      mode,
      stats,
      power: effectiveBounds(powerOverride, stats.powerMin, stats.powerMax),
      density: effectiveBounds(NO_OVERRIDE, stats.densityMin, stats.densityMax),
    },
  };
}

const PART = { lengthMm: 2, widthMm: 1 };
const board = [
  makeComponent("R1", { x: -4, y: 0, powerDissipationW: 0.1 }, PART),
  makeComponent("R2", { x: 0, y: 2, powerDissipationW: 0.5 }, PART),
  makeComponent("R3", { x: 4, y: -2, powerDissipationW: 1 }, PART),
];

/** The board with R2's instance replaced by a copy with `change`, as an edit hands it in. */
function editR2(change: Partial<ComponentInstance>): ResolvedComponent[] {
  const [r1, r2, r3] = board;
  return [r1, { instance: { ...r2.instance, ...change }, part: r2.part }, r3];
}

describe("whether a new scene draws what the canvas shows", () => {
  const cases: { name: string; next: BoardScene; prev?: BoardScene; alike: boolean }[] = [
    { name: "a power typed in the side colours", next: sceneOf(editR2({ powerDissipationW: 0.7 })), alike: true },
    { name: "an edit that keeps every value", next: sceneOf(editR2({})), alike: true },
    { name: "the active flag, every part shown", next: sceneOf(editR2({ active: false })), alike: true },
    {
      name: "a power in the power heat map",
      prev: sceneOf(board, { mode: "power" }),
      next: sceneOf(editR2({ powerDissipationW: 0.7 }), { mode: "power" }),
      alike: false,
    },
    {
      name: "a power that moves the heat map's bounds",
      prev: sceneOf(board, { mode: "power" }),
      next: sceneOf(editR2({ powerDissipationW: 2 }), { mode: "power" }),
      alike: false,
    },
    {
      name: "a power in the density heat map",
      prev: sceneOf(board, { mode: "powerDensity" }),
      next: sceneOf(editR2({ powerDissipationW: 0.7 }), { mode: "powerDensity" }),
      alike: false,
    },
    {
      name: "another legend bound",
      prev: sceneOf(board, { mode: "power" }),
      next: sceneOf(board, { mode: "power", powerOverride: { min: 0.3, max: null } }),
      alike: false,
    },
    { name: "a hole moved", next: sceneOf(board, { holes: [{ x: 6, y: 2, dia: 1 }] }), alike: false },
    { name: "the colour mode", next: sceneOf(board, { mode: "power" }), alike: false },
    { name: "a part hidden", next: sceneOf(editR2({ visible: false })), alike: false },
    { name: "a part made inactive while only active ones show", next: sceneOf([board[0], board[2]]), alike: false },
    { name: "a part moved", next: sceneOf(editR2({ x: 1 })), alike: false },
    { name: "a part turned", next: sceneOf(editR2({ rotation: 90 })), alike: false },
    { name: "a part put on the other side", next: sceneOf(editR2({ side: "BOTTOM" })), alike: false },
    { name: "a part selected", next: sceneOf(board, { selected: ["R2"] }), alike: false },
    {
      name: "the same selection in a new set",
      prev: sceneOf(board, { selected: ["R2"] }),
      next: sceneOf(editR2({ powerDissipationW: 0.7 }), { selected: ["R2"] }),
      alike: true,
    },
    {
      name: "another footprint",
      next: sceneOf([board[0], { instance: board[1].instance, part: { ...board[1].part, lengthMm: 3 } }, board[2]]),
      alike: false,
    },
  ];

  it.each(cases)("$name", ({ prev = sceneOf(board), next, alike }) => {
    expect(scenesDrawAlike(prev, next)).toBe(alike);
    // The answer is the one the draw itself gives.
    expect(drawnLog(prev).join("\n") === drawnLog(next).join("\n")).toBe(alike);
  });
});

describe("what a selection change alone redraws", () => {
  const cases: { name: string; prev?: BoardScene; next: BoardScene; changed: string[] | null }[] = [
    { name: "one part selected", next: sceneOf(board, { selected: ["R2"] }), changed: ["R2"] },
    { name: "one part for another", prev: sceneOf(board, { selected: ["R1"] }), next: sceneOf(board, { selected: ["R3"] }), changed: ["R1", "R3"] },
    { name: "a part added", prev: sceneOf(board, { selected: ["R1"] }), next: sceneOf(board, { selected: ["R1", "R3"] }), changed: ["R3"] },
    { name: "the selection cleared", prev: sceneOf(board, { selected: ["R1", "R2"] }), next: sceneOf(board), changed: ["R1", "R2"] },
    { name: "the same selection in a new set", prev: sceneOf(board, { selected: ["R2"] }), next: sceneOf(board, { selected: ["R2"] }), changed: [] },
    {
      name: "a selection and a power typed in the side colours",
      next: sceneOf(editR2({ powerDissipationW: 0.7 }), { selected: ["R2"] }),
      changed: ["R2"],
    },
    { name: "a selection in the heat map", prev: sceneOf(board, { mode: "power" }), next: sceneOf(board, { mode: "power", selected: ["R1"] }), changed: ["R1"] },
    { name: "a selection and the colour mode", next: sceneOf(board, { mode: "power", selected: ["R1"] }), changed: null },
    { name: "a selection and a part moved", next: sceneOf(editR2({ x: 1 }), { selected: ["R2"] }), changed: null },
  ];

  it.each(cases)("$name", ({ prev = sceneOf(board), next, changed }) => {
    expect(selectionChange(prev, next)?.sort() ?? null).toEqual(changed);
  });
});
