// The constructors every import starts from. Each call returns fresh objects.
import { createKeyedRecord } from "./keyed";
import type { PartThermal, PcbProject } from "./types";

export function createEmptyPcbProject(): PcbProject {
  return {
    parts: createKeyedRecord(),
    instances: createKeyedRecord(),
    board: {
      outlineLoops: [],
      drilledHoles: [],
      thicknessMm: 0,
      stats: { width: 0, height: 0 },
      sections: [],
    },
    metadata: {},
  };
}

/** "TIM-3" and "Via-3810" are reference materials of the component library. */
export function createDefaultPartThermal(): PartThermal {
  return {
    tim: { enabled: false, thicknessMm: 1, materialName: "TIM-3" },
    via: { enabled: false, materialName: "Via-3810" },
  };
}
