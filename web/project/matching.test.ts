import { describe, expect, it } from "vitest";

import { createDefaultPartThermal, createEmptyPcbProject } from "@/project/create";
import { createKeyedRecord } from "@/project/keyed";
import type { ComponentInstance, PartDefinition, PcbProject } from "@/project/types";

import {
  applyActiveByPartNumber,
  applyWriteBackRecord,
  buildWriteBackInput,
  DEFAULT_MATCH_CONFIG,
  matchProjectAndActivate,
  matchProjectToLibrary,
  normalizeMatchKey,
  type LibraryMatchRecord,
} from "./matching";

function part(partNumber: string, extra: Partial<PartDefinition> = {}): PartDefinition {
  return { partNumber, packageType: "", thermal: createDefaultPartThermal(), ...extra };
}

function instance(refDes: string, partId: string, extra: Partial<ComponentInstance> = {}): ComponentInstance {
  return { refDes, partId, x: 0, y: 0, rotation: 0, side: "TOP", active: false, visible: true, ...extra };
}

function project(parts: Record<string, PartDefinition>, instances: ComponentInstance[]): PcbProject {
  const p = createEmptyPcbProject();
  const partMap = createKeyedRecord<PartDefinition>();
  for (const [k, v] of Object.entries(parts)) partMap[k] = v;
  const instMap = createKeyedRecord<ComponentInstance>();
  for (const i of instances) instMap[i.refDes] = i;
  return { ...p, parts: partMap, instances: instMap };
}

describe("normalizeMatchKey", () => {
  it.each([
    ['  "LM358"  ', "lm358"],
    ["'LM358\"", "lm358"],
    ['" LM358 "', " lm358 "],
    [undefined, ""],
    ["   ", ""],
    // The library's own match key (db_match_parts) reads these alike: see db_commands_test.cpp.
    [" 'Xy-2\" ", "xy-2"],
    ["ΣΑΣ", "σας"],
    ["İx", "i\u0307x"],
    ["\u3000Ünï\u00a0", "ünï"],
  ])("%s gives %s", (input, expected) => {
    expect(normalizeMatchKey(input)).toBe(expected);
  });
});

describe("matchProjectToLibrary", () => {
  const lib: LibraryMatchRecord[] = [
    { partNumber: "ABC", power: 1 },
    { partNumber: "abc", power: 2, height: 0, description: "later" },
    { partNumber: "LM358", power: 0, height: 1.5, rjb: 10 },
  ];

  it("takes the later of two records with one key, copies values and fills absent powers only", () => {
    const p = project({ A: part(' "abc" ', { heightMm: 3 }), L: part("lm358", { defaultPowerW: 5 }) }, [
      instance("U1", "A"),
      instance("U2", "L", { powerDissipationW: 0 }),
      instance("U3", "L"),
      // A key left without a number is no power of its own, as everywhere power is read.
      instance("U4", "A", { powerDissipationW: undefined }),
    ]);
    const out = matchProjectToLibrary(p, lib);
    expect(out).not.toBe(p);
    expect(out.parts.A).toMatchObject({ description: "later", defaultPowerW: 2, heightMm: 3 });
    expect(out.parts.A.match).toEqual({ status: "matched", confidence: 100, source: "partNumber", matchedRecordId: "abc" });
    expect(out.parts.L).toMatchObject({ defaultPowerW: 0, heightMm: 1.5, rjbKPerW: 10 });
    expect(out.instances.U1.powerDissipationW).toBe(2);
    expect(out.instances.U2.powerDissipationW).toBe(0);
    expect(out.instances.U3.powerDissipationW).toBe(0);
    expect(out.instances.U4.powerDissipationW).toBe(2);
    expect(p.parts.A.match).toBeUndefined();
  });

  it("keeps manual parts and marks misses unmatched without losing copied values", () => {
    const manual = part("ABC", { match: { status: "manual", confidence: 100, source: "manual", matchedRecordId: "ABC" } });
    const p = project({ M: manual, X: part("gone", { description: "copied before" }), B: part("  ") }, [
      instance("U1", "M"),
      instance("U2", "X"),
      instance("U3", "B"),
    ]);
    const out = matchProjectToLibrary(p, lib);
    expect(out.parts.M).toBe(manual);
    expect(out.parts.X).toMatchObject({ description: "copied before", match: { status: "unmatched", confidence: 0, source: "none" } });
    expect(out.parts.X.match?.matchedRecordId).toBeUndefined();
    expect(out.instances).toBe(p.instances);
  });

  it("answers the same project when a repeat match changes nothing, and keeps unchanged parts", () => {
    const p = project({ A: part("abc"), L: part("lm358"), X: part("gone") }, [instance("U1", "A"), instance("U2", "L"), instance("U3", "X")]);
    const once = matchProjectToLibrary(p, lib);
    expect(matchProjectToLibrary(once, lib)).toBe(once);
    // One record changes: only its part is new, the others and the instances keep their objects.
    const changed = matchProjectToLibrary(once, [lib[0], lib[1], { ...lib[2], rjb: 11 }]);
    expect(changed).not.toBe(once);
    expect(changed.parts.L).toMatchObject({ rjbKPerW: 11 });
    expect(changed.parts.A).toBe(once.parts.A);
    expect(changed.parts.X).toBe(once.parts.X);
    expect(changed.instances).toBe(once.instances);
    expect(Object.keys(changed.parts)).toEqual(Object.keys(once.parts));
  });

  it("treats keys such as __proto__ like any other", () => {
    const p = project(Object.fromEntries([["__proto__", part("__proto__")]]), [instance("constructor", "__proto__")]);
    const out = matchProjectToLibrary(p, [{ partNumber: "__PROTO__", power: 3 }]);
    expect(Object.hasOwn(out.parts, "__proto__")).toBe(true);
    expect(out.instances["constructor"].powerDissipationW).toBe(3);
  });
});

describe("applyActiveByPartNumber", () => {
  it("sets active exactly for library part numbers and returns the same project when nothing changes", () => {
    const p = project({ A: part("abc"), B: part(""), Z: part("zzz") }, [
      instance("U1", "A"),
      instance("U2", "B", { active: true }),
      instance("U3", "Z", { active: true }),
      instance("U4", "missing", { active: true }),
    ]);
    const lib = [{ partNumber: "ABC" }];
    const once = applyActiveByPartNumber(p, lib);
    expect(Object.values(once.instances).map((i) => i.active)).toEqual([true, false, false, false]);
    expect(applyActiveByPartNumber(once, lib)).toBe(once);
  });

  it.each([
    ["the first", [0]],
    ["a middle and the last", [2, 4]],
    ["none but the last", [4]],
  ])("copies from %s changed instance on, keeping the others' identity and the key order", (_, changed) => {
    const refs = ["U1", "10", "U3", "2", "U5"];
    const p = project(
      { A: part("abc"), Z: part("zzz") },
      refs.map((r, i) => instance(r, changed.includes(i) ? "Z" : "A", { active: !changed.includes(i) })),
    );
    // Flags already right except on the changed ones (part Z is not in the library but active).
    for (const i of changed) p.instances[refs[i]].active = true;
    const next = applyActiveByPartNumber(p, [{ partNumber: "abc" }]);
    expect(Object.keys(next.instances)).toEqual(Object.keys(p.instances));
    for (const [i, r] of refs.entries()) {
      if (changed.includes(i)) expect(next.instances[r]).toEqual({ ...p.instances[r], active: false });
      else expect(next.instances[r]).toBe(p.instances[r]);
    }
    expect(Object.getPrototypeOf(next.instances)).toBeNull();
  });
});

describe("write-back", () => {
  it("sends the part's values, the first finite instance power when it has none, and marks it manual", () => {
    const p = project({ A: part("abc", { rjbKPerW: 4 }) }, [
      instance("U1", "A"),
      instance("U2", "A", { powerDissipationW: 0.25 }),
    ]);
    expect(buildWriteBackInput(p, "A")).toEqual({ partNumber: "abc", power: 0.25, rjb: 4, packageType: "" });
    expect(buildWriteBackInput(p, "nope")).toBeNull();
    const stored = { partNumber: "abc", power: 0.25, rjb: 4, rjc: null, description: null } as never;
    const next = applyWriteBackRecord(p.parts.A, stored);
    expect(next.defaultPowerW).toBe(0.25);
    expect("rjcKPerW" in next).toBe(false);
    expect(next.match).toEqual({ status: "manual", confidence: 100, source: "manual", matchedRecordId: "abc" });
  });
});

describe("matchProjectAndActivate", () => {
  const manual = part("ABC", { match: { status: "manual", confidence: 100, source: "manual", matchedRecordId: "ABC" } });
  const mixed = project({ A: part("abc"), L: part("lm358", { defaultPowerW: 5 }), M: manual, X: part("gone"), B: part("  ") }, [
    instance("U1", "A"),
    instance("U2", "L", { powerDissipationW: 0, active: true }),
    instance("U3", "M"),
    instance("U4", "X", { active: true }),
    instance("U5", "X", { active: true, activeSetByUser: true }),
    instance("U6", "missing", { active: true }),
    instance("U7", "B"),
  ]);
  const library: LibraryMatchRecord[] = [{ partNumber: "ABC", power: 1 }, { partNumber: "lm358", power: 2 }, { partNumber: "gone" }];

  it.each([
    ["a mixed board", mixed, library],
    ["an empty library", mixed, []],
    ["a board already in step", applyActiveByPartNumber(matchProjectToLibrary(mixed, library), library), library],
  ])("gives what the match and then the flags give, on %s", (_, p, lib) => {
    const apart = applyActiveByPartNumber(matchProjectToLibrary(p, lib), lib);
    const together = matchProjectAndActivate(p, lib);
    // The same keys in the same order (the project file and the signature are its JSON).
    expect(JSON.stringify(together)).toBe(JSON.stringify(apart));
    expect(together === p).toBe(apart === p);
    expect(together.instances === p.instances).toBe(apart.instances === p.instances);
    expect(Object.getPrototypeOf(together.instances)).toBeNull();
    for (const key of Object.keys(p.instances)) expect(together.instances[key] === p.instances[key]).toBe(apart.instances[key] === p.instances[key]);
    // Handed over, the project itself takes the same values.
    const own = JSON.parse(JSON.stringify(p)) as PcbProject;
    own.instances = Object.assign(createKeyedRecord<ComponentInstance>(), own.instances);
    own.parts = Object.assign(createKeyedRecord<PartDefinition>(), own.parts);
    expect(matchProjectAndActivate(own, lib, DEFAULT_MATCH_CONFIG, { inPlace: true })).toBe(own);
    expect(JSON.stringify(own)).toBe(JSON.stringify(apart));
  });
});
