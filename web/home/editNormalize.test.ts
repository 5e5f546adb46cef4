// An edit of an imported board normalises only what it changed: the result must be the project
// a normalisation of the whole edited board gives, share every untouched instance and part, and
// cost the store's normalisation nothing.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

import { buildIdfProjectFromTexts } from "@/import/idf/importFlow";
import { normalizePcbProject } from "@/project/normalize";
import { selectResolvedComponents } from "@/project/selectors";
import type { PcbProject } from "@/project/types";
import { fixturePath } from "@/testing/fixtures";

import { applyHideOthers, applyInstanceUpdates, applyPartThermalUpdate, applyPartUpdate } from "./editOperations";

function importedBoard(name: string): PcbProject {
  const text = (ext: string) => readFileSync(fixturePath("idf", `${name}.${ext}`), "utf8");
  return normalizePcbProject(buildIdfProjectFromTexts(text("emn"), text("emp")).project);
}

type Edit = (project: PcbProject, refDes: string, partId: string) => PcbProject;

const EDITS: [string, Edit][] = [
  ["a power typed", (p, r) => applyInstanceUpdates(p, [r], { powerDissipationW: 1.25 })],
  ["a power cleared", (p, r) => applyInstanceUpdates(applyInstanceUpdates(p, [r], { powerDissipationW: 2 }), [r], { powerDissipationW: null })],
  ["an own height", (p, r) => applyInstanceUpdates(p, [r], { heightMm: 2.5 })],
  ["a deactivation", (p, r) => applyInstanceUpdates(p, [r], { active: false })],
  ["a hide", (p, r) => applyInstanceUpdates(p, [r], { visible: false })],
  ["hide others", (p, r) => applyHideOthers(p, selectResolvedComponents(p), [r])],
  ["a part's text field", (p, _r, id) => applyPartUpdate(p, id, { description: "edited" })],
  ["a part's height", (p, _r, id) => applyPartUpdate(p, id, { heightMm: 3.2 })],
  // Without an outline the part takes a planar size, which the normalisation fills in.
  ["a part's outline dropped", (p, _r, id) => applyPartUpdate(p, id, { geometry: null })],
  ["a part's outline and sizes dropped", (p, _r, id) => applyPartUpdate(p, id, { geometry: null, lengthMm: null, widthMm: null })],
  ["a part's width without an outline", (p, _r, id) => applyPartUpdate(applyPartUpdate(p, id, { geometry: null }), id, { widthMm: 0 })],
  ["a thermal patch", (p, _r, id) => applyPartThermalUpdate(p, id, { tim: { enabled: true, thicknessMm: 0.2 } })],
];

describe.each([
  ["the IDF sample pair", "idf3-sample"],
  ["the 10,000-part bench pair", "bench10k"],
])("edits of %s", (_board, name) => {
  const base = importedBoard(name);
  const refDes = Object.keys(base.instances)[3];
  const partId = base.instances[refDes].partId;

  it.each(EDITS)("%s gives the whole normalisation's project and shares the rest", (_edit, edit) => {
    const incremental = edit(base, refDes, partId);
    expect(incremental).not.toBe(base);
    // The same edit of an equal project not known to be canonical, then normalised whole.
    const whole = normalizePcbProject(edit({ ...base }, refDes, partId));
    expect(incremental).toEqual(whole);
    // The store's normalisation hands it back as it is.
    expect(normalizePcbProject(incremental)).toBe(incremental);
    expect(incremental.board).toBe(base.board);
    expect(incremental.metadata).toBe(base.metadata);
    for (const key of Object.keys(base.parts)) {
      if (key !== partId) expect(incremental.parts[key]).toBe(base.parts[key]);
    }
    const changed = Object.keys(base.instances).filter((key) => incremental.instances[key] !== base.instances[key]);
    if (incremental.instances !== base.instances && !_edit.startsWith("hide others")) expect(changed).toEqual([refDes]);
  });
});
