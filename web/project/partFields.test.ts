// The part field table against the native record it describes, and what each of the project's
// own users of the table does with every row: the reply guard, the library match and write-back,
// and the project file check. The forms and the workbook have theirs beside them.
import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, expectTypeOf, it } from "vitest";

import { partRecord } from "@/testing/hostReplies";

import { isValidPartDefinition } from "./brevix";
import { createDefaultPartThermal, createEmptyPcbProject } from "./create";
import { createKeyedRecord } from "./keyed";
import { isPartRecord } from "./libraryRecordGuards";
import type { PartRecord, PartRecordInput } from "./libraryRecords";
import { applyWriteBackRecord, buildWriteBackInput, matchProjectToLibrary, toLibraryMatchRecord, type LibraryMatchRecord } from "./matching";
import { PART_FIELDS, SHARED_PART_FIELDS, type PartFieldSpec } from "./partFields";
import type { ComponentInstance, PartDefinition, PcbProject } from "./types";

const NATIVE = path.resolve(import.meta.dirname, "../../src/db");

/** The part record's fields as the native table lists them: JSON key, kind, required. */
function nativePartFields(): { library: string; kind: string; required: boolean }[] {
  const records = readFileSync(path.join(NATIVE, "library_records.h"), "utf8");
  const struct = /struct PartRecordInput \{([\s\S]*?)\n\};/.exec(records)?.[1] ?? "";
  const memberKind = new Map<string, string>();
  for (const [, type, member] of struct.matchAll(/^\s*(std::string|OptText|OptNumber)\s+(\w+)\{\};/gm)) memberKind.set(member!, type!);
  const fields = readFileSync(path.join(NATIVE, "library_fields.h"), "utf8");
  const table = /kPartFields\{\{([\s\S]*?)\}\};/.exec(fields)?.[1] ?? "";
  return [...table.matchAll(/\{"(\w+)",\s*"\w+",\s*&PartRecordInput::(\w+)(,\s*true)?\}/g)].map(([, key, member]) => {
    const type = memberKind.get(member!);
    return { library: key!, kind: type === "OptNumber" ? "number" : "text", required: type === "std::string" };
  });
}

const sample = (f: PartFieldSpec, i: number) => (f.kind === "number" ? i + 0.5 : `${f.library} ${i}`);

/** A stored part with a value in every field. */
const fullRecord = (): PartRecord => partRecord(Object.fromEntries(PART_FIELDS.map((f, i) => [f.library, sample(f, i)])));

function projectWith(part: PartDefinition, instances: ComponentInstance[] = []): PcbProject {
  const parts = createKeyedRecord<PartDefinition>();
  parts.P = part;
  const byRef = createKeyedRecord<ComponentInstance>();
  for (const instance of instances) byRef[instance.refDes] = instance;
  return { ...createEmptyPcbProject(), parts, instances: byRef };
}

const instanceOf = (refDes: string): ComponentInstance => ({
  refDes,
  partId: "P",
  x: 0,
  y: 0,
  rotation: 0,
  side: "TOP",
  active: true,
  visible: true,
});

describe("the part field table", () => {
  it("names the native record's fields, each with the native kind and only the part number required", () => {
    const native = nativePartFields();
    expect(native.length).toBeGreaterThan(10);
    const web = PART_FIELDS.map((f: PartFieldSpec) => ({ library: f.library, kind: f.kind, required: f.required === true }));
    const byKey = (a: { library: string }, b: { library: string }) => a.library.localeCompare(b.library);
    expect([...web].sort(byKey)).toEqual([...native].sort(byKey));
  });

  it("gives each value one key per record and keeps the panel's part keys apart from its own", () => {
    const specs: readonly PartFieldSpec[] = PART_FIELDS;
    for (const keys of [
      specs.map((f) => f.library),
      specs.flatMap((f) => (f.project === null ? [] : [f.project])),
      specs.flatMap((f) => (f.panel ? [f.panel.key ?? f.library] : [])),
    ])
      expect(new Set(keys).size).toBe(keys.length);
    // The form holds the selected components' power, own height, flags and thermal options too.
    const panelOwn = ["power", "ownHeight", "active", "visible", "timEnabled", "timThicknessMm", "timMaterialName", "viaEnabled", "viaMaterialName"];
    for (const f of specs) if (f.panel) expect(panelOwn).not.toContain(f.panel.key ?? f.library);
  });

  it("names each workbook column by one of its own aliases, and no alias two columns", () => {
    const specs: readonly PartFieldSpec[] = PART_FIELDS;
    const aliases = specs.flatMap((f) => f.workbook?.aliases ?? []);
    expect(new Set(aliases).size).toBe(aliases.length);
    for (const f of specs) {
      if (!f.workbook) continue;
      const header = f.workbook.header ?? f.label;
      expect(f.workbook.aliases, header).toContain(header.trim().toLowerCase());
      for (const alias of f.workbook.aliases) expect(alias).toBe(alias.trim().toLowerCase());
    }
  });

  it("types each record's keys as their kinds", () => {
    expectTypeOf<PartRecord["rjb"]>().toEqualTypeOf<number | null>();
    expectTypeOf<PartRecord["vendorCode"]>().toEqualTypeOf<string | null>();
    expectTypeOf<PartRecord["partNumber"]>().toEqualTypeOf<string>();
    expectTypeOf<PartRecordInput["power"]>().toEqualTypeOf<number | null | undefined>();
    expectTypeOf<PartRecordInput["partNumber"]>().toEqualTypeOf<string>();
    expectTypeOf<PartDefinition["rjbKPerW"]>().toEqualTypeOf<number | undefined>();
    expectTypeOf<PartDefinition["thermalModelPath"]>().toEqualTypeOf<string | undefined>();
    expectTypeOf<PartDefinition["packageType"]>().toEqualTypeOf<string>();
    expectTypeOf<LibraryMatchRecord["material"]>().toEqualTypeOf<string | undefined>();
    expectTypeOf<LibraryMatchRecord>().not.toHaveProperty("rja");
  });
});

describe("every field of the table", () => {
  it.each(PART_FIELDS.map((f) => [f.library, f] as const))("%s: the reply guard wants its key and its kind", (key, f: PartFieldSpec) => {
    const record = fullRecord();
    expect(isPartRecord(record)).toBe(true);
    expect(isPartRecord({ ...record, [key]: undefined })).toBe(false);
    expect(isPartRecord({ ...record, [key]: f.kind === "number" ? "1" : 1 })).toBe(false);
    expect(isPartRecord({ ...record, [key]: null })).toBe(f.required !== true);
  });

  it.each(SHARED_PART_FIELDS.map((f) => [f.project, f] as const))(
    "%s: a project file holding another kind is refused",
    (key, f: PartFieldSpec) => {
      const part: PartDefinition = { partNumber: "P", packageType: "pkg", thermal: createDefaultPartThermal() };
      expect(isValidPartDefinition({ ...part, [key]: sample(f, 1) })).toBe(true);
      expect(isValidPartDefinition({ ...part, [key]: f.kind === "number" ? "1" : 1 })).toBe(false);
    },
  );

  it("is copied by a match, sent by the write-back and taken back from the library's answer", () => {
    const record = fullRecord();
    const own: PartDefinition = { partNumber: record.partNumber, packageType: "own", thermal: createDefaultPartThermal() };
    const matched = matchProjectToLibrary(projectWith(own, [instanceOf("U1")]), [toLibraryMatchRecord(record)]).parts.P!;
    const sent = buildWriteBackInput(projectWith(matched), "P")!;
    const stored = partRecord(Object.fromEntries(PART_FIELDS.map((f, i) => [f.library, sample(f, i + 100)])));
    const after = applyWriteBackRecord(matched, stored);
    for (const f of SHARED_PART_FIELDS as readonly PartFieldSpec[]) {
      const project = f.project as keyof PartDefinition;
      expect(matched[project], f.library).toBe(record[f.library as keyof PartRecord]);
      expect(sent[f.library as keyof PartRecordInput], f.library).toBe(record[f.library as keyof PartRecord]);
      const keeps = f.keptOnWriteBack === true || f.required === true;
      expect(after[project], f.library).toBe((keeps ? record : stored)[f.library as keyof PartRecord]);
    }
    // The project holds no value of the library's other fields, and the write-back sends none.
    for (const f of PART_FIELDS as readonly PartFieldSpec[]) if (f.project === null) expect(sent).not.toHaveProperty(f.library);
  });

  it("is left out of the write-back and emptied by the library's answer when the library holds none", () => {
    const part: PartDefinition = { partNumber: "P", packageType: "pkg", thermal: createDefaultPartThermal() };
    const sent = buildWriteBackInput(projectWith(part, [instanceOf("U1")]), "P")!;
    expect(sent).toEqual({ partNumber: "P", packageType: "pkg" });
    const filled = matchProjectToLibrary(projectWith(part, [instanceOf("U1")]), [toLibraryMatchRecord({ ...fullRecord(), partNumber: "P" })]).parts.P!;
    const after = applyWriteBackRecord(filled, partRecord({ partNumber: "P" }));
    for (const f of SHARED_PART_FIELDS as readonly PartFieldSpec[])
      if (f.required !== true && f.keptOnWriteBack !== true) expect(after, f.library).not.toHaveProperty(f.project!);
  });
});
