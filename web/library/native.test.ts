import { afterEach, describe, expect, it, vi } from "vitest";

import { partRecord } from "@/testing/hostReplies";

import { batchGetParts, deleteMaterial, getMaterials, getParts, importPartRows, takeCutShortImport, upsertPart } from "./native";

describe("library bridge wrappers", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("sends the argument keys the commands read, with null for an absent search", async () => {
    const answers: Record<string, unknown> = {
      db_upsert_part: partRecord(),
      db_import_rows: { imported: 0, message: "", added: 0, replaced: 0 },
      db_delete_material: null,
      db_take_cut_short_import: null,
    };
    const invoke = vi.fn(async (cmd: string, _args: Record<string, unknown>) => (cmd in answers ? answers[cmd] : []));
    vi.stubGlobal("window", { __TOBRISK_IPC__: { invoke } });
    await getParts();
    await getParts(null);
    await getParts("");
    await getMaterials(" fr");
    await upsertPart({ partNumber: "U1" });
    await importPartRows([]);
    await importPartRows([], { importFile: "a.xlsx", rowsBefore: 0, rowsAfter: 0, rowsTotal: 0 });
    await deleteMaterial(3);
    await takeCutShortImport();
    await batchGetParts(["U1", "U1"]);
    expect(invoke.mock.calls).toEqual([
      ["db_get_parts", { q: null }],
      ["db_get_parts", { q: null }],
      ["db_get_parts", { q: "" }],
      ["db_get_materials", { q: " fr" }],
      ["db_upsert_part", { part: { partNumber: "U1" } }],
      ["db_import_rows", { rows: [] }],
      ["db_import_rows", { rows: [], importFile: "a.xlsx", rowsBefore: 0, rowsAfter: 0, rowsTotal: 0 }],
      ["db_delete_material", { id: 3 }],
      ["db_take_cut_short_import", {}],
      ["db_batch_get_parts", { partNumbers: ["U1", "U1"] }],
    ]);
  });

  it("answers an empty batch at once, even outside the desktop host", async () => {
    vi.stubGlobal("window", {});
    await expect(batchGetParts([])).resolves.toEqual([]);
    await expect(getParts()).rejects.toBeInstanceOf(TypeError);
  });
});
