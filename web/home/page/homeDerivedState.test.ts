import { describe, expect, it } from "vitest";

import type { ComponentInstance, PartDefinition, PcbProject, ResolvedComponent } from "@/project/types";
import { createDefaultPartThermal, createEmptyPcbProject } from "@/project/create";

import { panelSelection, selectedComponentOf, viewComponents } from "./homeDerivedState";

const part = (partNumber: string): PartDefinition => ({ partNumber, packageType: "p", thermal: createDefaultPartThermal() });
const at = (refDes: string, partId: string, active: unknown = true): ComponentInstance =>
  ({ refDes, partId, x: 0, y: 0, rotation: 0, side: "TOP", active, visible: true }) as ComponentInstance;

function project(): PcbProject {
  const p = createEmptyPcbProject();
  p.parts = { a: part("A"), b: part("B") };
  p.instances = { R1: at("R1", "a"), R2: at("R2", "b"), X1: at("X1", "missing") };
  return p;
}

describe("the Home page's derived values", () => {
  it("drops from the views only what reads inactive", () => {
    const resolved = [" No ", undefined, false, 0, "yes"].map((active, i) => ({ instance: at(`R${i}`, "a", active), part: part("A") })) as ResolvedComponent[];
    expect(viewComponents(resolved, true).map((c) => c.instance.refDes)).toEqual(["R1", "R4"]);
    expect(viewComponents(resolved, false)).toHaveLength(5);
  });

  it("the selected component is the primary's, else the first selected one's with a part", () => {
    const p = project();
    expect(selectedComponentOf(p, ["R2", "R1"], "R1")?.instance.refDes).toBe("R1");
    expect(selectedComponentOf(p, ["R2", "R1"], "X1")?.instance.refDes).toBe("R2");
    expect(selectedComponentOf(p, [], null)).toBeNull();
  });

  it("tells the panel when the selection spans more than one part", () => {
    const p = project();
    expect(panelSelection(p, ["R1"], "R1")).toMatchObject({ hasMultipleParts: false, selectedPart: { partNumber: "A" } });
    expect(panelSelection(p, ["R2", "R1"], "R2")).toMatchObject({ hasMultipleParts: true, selectedPart: { partNumber: "B" } });
    expect(panelSelection(p, ["R2", "R1"], "R2").selectedInstances.map((i) => i.refDes)).toEqual(["R1", "R2"]);
  });
});
