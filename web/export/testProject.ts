// A small board that shows what the writers must handle: arcs and a circle in the outline,
// top and bottom parts with and without geometry, a missing part, an inactive instance, a
// name that needs escaping. Used by the export tests only.
import { createDefaultPartThermal, createEmptyPcbProject } from "@/project/create";
import type { ComponentInstance, PartDefinition, PcbProject } from "@/project/types";
import type { MaterialRecord } from "@/project/libraryRecords";

function part(fields: Partial<PartDefinition> & Pick<PartDefinition, "partNumber" | "packageType">): PartDefinition {
  return { thermal: createDefaultPartThermal(), ...fields };
}

function instance(fields: Partial<ComponentInstance> & Pick<ComponentInstance, "refDes" | "partId">): ComponentInstance {
  return { x: 0, y: 0, rotation: 0, side: "TOP", active: true, visible: true, ...fields };
}

const RECT = [
  { x: -1, y: -0.5 },
  { x: 1, y: -0.5 },
  { x: 1, y: 0.5 },
  { x: -1, y: 0.5 },
  { x: -1, y: -0.5 },
];

export function buildExportTestProject(): PcbProject {
  const project = createEmptyPcbProject();
  project.metadata = { sourceFormat: "idf", sourceFileName: "board.rev.emn", units: "MM" };
  project.board.thicknessMm = 1.6;
  project.board.outlineLoops = [
    [
      { id: 0, x: 0, y: 0 },
      { id: 0, x: 50, y: 0 },
      // A half circle bulging past x = 50 to x = 60.
      { id: 0, x: 50, y: 20, angle: 180 },
      { id: 0, x: 0, y: 20 },
    ],
    // A circle about (10, 10) of radius 2.
    [
      { id: 1, x: 10, y: 10 },
      { id: 1, x: 12, y: 10, angle: 360 },
    ],
  ];
  project.board.stats = { width: 60, height: 20 };
  project.board.drilledHoles = [
    { dia: 0.8, x: 5, y: 5, plating: "PTH", assoc: "BOARD", type: "VIA", owner: "ECAD" },
    { dia: 0.8, x: 5, y: 5, plating: "PTH", assoc: "board", type: "VIA", owner: "ECAD" },
    { dia: 3, x: 45, y: 15, plating: "NPTH", assoc: "BOARD", type: "MTG", owner: "MCAD" },
  ];
  project.board.sections = [
    { kind: "placeKeepout", owner: "MCAD", side: "TOP", heightMm: 1, lines: ["0 20.000000 5.000000 0.000000", "0 25.000000 5.000000 360.000000"] },
    { kind: "placeKeepout", owner: "ECAD", side: "BOTTOM", heightMm: 0.5, lines: ["0 30 2 0", "0 32 2 0", "0 32 4 0", "0 30 2 0"] },
    { kind: "routeKeepout", owner: "UNOWNED", lines: [] },
    { kind: "viaKeepout", owner: "ECAD", lines: ["0 40 10 0", "0 41 10 360"] },
    // Kept by an older project record: no record 2.
    { kind: "routeKeepout", owner: "MCAD", lines: ["0 1 1 0", "0 2 1 0", "0 2 2 0", "0 1 1 0"] },
  ];
  project.parts["QFN"] = part({
    partNumber: "QFN16",
    packageType: "qfn_16",
    geometry: [RECT.map((p) => ({ ...p }))],
    heightMm: 2,
    rjbKPerW: 12.5,
    rjcKPerW: 3,
    tjLimitC: 125,
  });
  project.parts["RES"] = part({ partNumber: "R0603", packageType: 'res"0603', geometry: [RECT.map((p) => ({ ...p }))], heightMm: 0.5 });
  project.parts["CAP"] = part({ partNumber: "C0402", packageType: "cap_0402", lengthMm: 1, widthMm: 0.5 });
  project.parts["DISC"] = part({
    partNumber: "LED5",
    packageType: "led_round",
    geometry: [
      [
        { x: 0, y: 0 },
        { x: 2.5, y: 0, angle: 360 },
      ],
    ],
  });
  project.instances["U1"] = instance({ refDes: "U1", partId: "QFN", x: 20, y: 10, powerDissipationW: 0.25 });
  project.instances["U2"] = instance({ refDes: "U2", partId: "QFN", x: 30, y: 10, powerDissipationW: 0.5, rotation: 45 });
  project.instances["R1"] = instance({ refDes: "R1", partId: "RES", x: 40, y: 5, rotation: 90, side: "BOTTOM", powerDissipationW: -1 });
  project.instances["C&1"] = instance({ refDes: "C&1", partId: "CAP", x: 8, y: 15, placementStatus: "MCAD" });
  project.instances["D1"] = instance({ refDes: "D1", partId: "DISC", x: 15, y: 3, side: "BOTTOM" });
  project.instances["M1"] = instance({ refDes: "M1", partId: "GONE", x: 3, y: 17 });
  project.instances["X1"] = instance({ refDes: "X1", partId: "CAP", x: 1, y: 1, active: false });
  return project;
}

export const TEST_VIA_MATERIAL: MaterialRecord = {
  id: 7,
  name: "Via 38/10",
  thermalConductivity: 38,
  thermalConductivityHorizontal: 38,
  thermalConductivityVertical: 10,
  density: 8933,
  specificHeat: 385,
  emissivity: 0.8,
  notes: null,
  createdAt: "",
  updatedAt: "",
};

export const TEST_TIM_MATERIAL: MaterialRecord = {
  ...TEST_VIA_MATERIAL,
  id: 8,
  name: 'TIM "3"',
  thermalConductivity: 3,
  thermalConductivityHorizontal: null,
  thermalConductivityVertical: null,
  density: 2500,
  specificHeat: 900,
  emissivity: 0.9,
};

/** Names a layout tool or a user can put in a board file, each with something a file format must not take raw. */
export const HOSTILE_NAMES: [label: string, name: string][] = [
  ["markup", "<script>alert(1)</script>"],
  ["an entity", "&amp;"],
  ["a CDATA end", "]]>"],
  ["quotes", `say "hi" 'there'`],
  ["backslashes", "C:\\parts\\U1\\"],
  ["a carriage return", "R1\rR2"],
  ["a line feed", "R3\nR4"],
  ["a C0 control", "R\u00015"],
  ["right-to-left marks", "\u202eR6\u200f"],
  ["an emoji", "U🔥7"],
  ["5,000 characters", "N".repeat(5000)],
];
