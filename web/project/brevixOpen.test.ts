import { describe, expect, it, vi } from "vitest";

// Opening reads the file through the host and records it in the settings: both are faked here.
const files = new Map<string, string>();
vi.mock("@/shell/bridge", () => ({
  readTextFile: async (path: string) => files.get(path)!,
  writeTextFile: async () => undefined,
  pathExists: async () => false,
  pickBrevixSavePath: async () => null,
}));
vi.mock("@/settings/native", () => ({
  getDbSettings: async () => ({}),
  setActiveProjectPath: async (path: string) => path,
  touchRecentProject: async () => [],
}));
vi.mock("./native", () => ({ touchWorkspaceProject: async () => undefined, updateWorkspaceProjectSourceFormat: async () => undefined }));

import { BREVIX_SCHEMA, openBrevixFile } from "./brevix";
import { createDefaultPartThermal } from "./create";

describe("opening a project file", () => {
  it("gives part outlines saved with repeated points without them", async () => {
    const kicad = [{ x: 0, y: 0 }, { x: 0, y: 0 }, { x: 2, y: 0 }, { x: 2, y: 1 }, { x: 0, y: 1 }, { x: 0, y: 0 }];
    files.set(
      "/p/old.brevix",
      JSON.stringify({
        schema: BREVIX_SCHEMA,
        version: 5,
        project: {
          metadata: {},
          board: { outlineLoops: [], drilledHoles: [], thicknessMm: 1.6 },
          parts: { P: { partNumber: "P", thermal: createDefaultPartThermal(), geometry: [kicad] } },
          instances: {},
        },
      }),
    );
    const opened = await openBrevixFile("/p/old.brevix");
    expect(opened.snapshot.project.parts.P.geometry).toEqual([[{ x: 0, y: 0 }, { x: 2, y: 0 }, { x: 2, y: 1 }, { x: 0, y: 1 }]]);
  });
});
