import { describe, expect, it } from "vitest";
import { odbArchive } from "../__fixtures__/archive";
import { parseOdbPreview } from "../browser/preview";
import { syntheticOdbJob } from "./syntheticJob";

describe("the benchmark's synthetic job", () => {
  it("reads back with every component, both sides, its outline, holes and no issues", async () => {
    const r = await parseOdbPreview(await odbArchive(syntheticOdbJob({ components: 250 })), { rotationMode: "raw" });
    expect(r.count).toBe(250);
    expect(r.components.filter((c) => c.side === "BOTTOM")).toHaveLength(50);
    expect(r.boardOutline).toHaveLength(5);
    expect(r.drilledHoles).toHaveLength(4);
    expect(r.pcbStats.thickness).toBe(1.6);
    expect(r.debug.diagnostics.issues).toEqual([]);
  });
});
