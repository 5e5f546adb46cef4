// A synthetic ten-copper-layer ODB++ job for the layer map benchmark: about 27 MB of features
// (pads of several standard symbols and orientations, traces, arcs, pours with clearances, two
// negative planes) and a through drill layer, with the project that names its layers.
import type { PcbProject } from "@/project/types";
import { createEmptyPcbProject } from "@/project/create";
import type { StackupLayer } from "@/project/stackup";

const f = (v: number) => v.toFixed(4);

/** A small deterministic generator, so every run draws the same board. */
function random(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

export interface SyntheticLayerBoard {
  files: Record<string, string>;
  project: PcbProject;
  featureBytes: number;
}

const SYMBOLS = ["r200", "r254", "r500", "rect1000x600", "rect1200x800xr200", "oval600x1500", "s800", "r1000", "donut_r1200x600", "r400"];

function copperLayer(seed: number, width: number, height: number, targetBytes: number, negative: boolean): string {
  const next = random(seed);
  const out: string[] = ["UNITS=MM", "#", ...SYMBOLS.map((s, i) => `$${i} ${s}`), "#"];
  let bytes = 0;
  const push = (line: string) => {
    out.push(line);
    bytes += line.length + 1;
  };
  while (bytes < targetBytes) {
    const x = 2 + next() * (width - 4);
    const y = 2 + next() * (height - 4);
    const kind = next();
    if (negative) {
      push(`P ${f(x)} ${f(y)} ${7 + Math.floor(next() * 3)} P 0 0;0=1`);
    } else if (kind < 0.6) {
      const dx = (next() - 0.5) * 6;
      const dy = next() < 0.5 ? 0 : (next() - 0.5) * 6;
      push(`L ${f(x)} ${f(y)} ${f(x + dx)} ${f(y + dy)} ${next() < 0.8 ? 0 : 1} P 0;1=2`);
    } else if (kind < 0.9) {
      const orient = next() < 0.8 ? String(Math.floor(next() * 8)) : `8 ${f(next() * 360)}`;
      push(`P ${f(x)} ${f(y)} ${3 + Math.floor(next() * 6)} P 0 ${orient};0=1`);
    } else if (kind < 0.97) {
      const r = 0.5 + next() * 2;
      push(`A ${f(x + r)} ${f(y)} ${f(x)} ${f(y + r)} ${f(x)} ${f(y)} 1 P 0 ${next() < 0.5 ? "Y" : "N"}`);
    } else {
      const w = 3 + next() * 8;
      const h = 3 + next() * 8;
      push("S P 0");
      push(`OB ${f(x)} ${f(y)} I`);
      push(`OS ${f(x + w)} ${f(y)}`);
      push(`OS ${f(x + w)} ${f(y + h)}`);
      push(`OS ${f(x)} ${f(y + h)}`);
      push(`OS ${f(x)} ${f(y)}`);
      push("OE");
      push(`OB ${f(x + w / 2 + 0.8)} ${f(y + h / 2)} H`);
      push(`OC ${f(x + w / 2 + 0.8)} ${f(y + h / 2)} ${f(x + w / 2)} ${f(y + h / 2)} Y`);
      push("OE");
      push("SE");
    }
  }
  return out.join("\n");
}

/** About `totalFeatureBytes` of features over ten copper layers; layers 3 and 8 are negative planes. */
export function syntheticLayerBoard(totalFeatureBytes = 27_000_000): SyntheticLayerBoard {
  const width = 250;
  const height = 180;
  const names = Array.from({ length: 10 }, (_, i) => `l${i + 1}`);
  const negative = new Set(["l3", "l8"]);
  const files: Record<string, string> = {};
  const rows: string[] = ["STEP {\n    COL=1\n    NAME=PCB\n}\n"];
  names.forEach((name, i) => {
    rows.push(`LAYER {\n    ROW=${2 * i + 1}\n    CONTEXT=BOARD\n    TYPE=${negative.has(name) ? "POWER_GROUND" : "SIGNAL"}\n    NAME=${name.toUpperCase()}\n    POLARITY=${negative.has(name) ? "NEGATIVE" : "POSITIVE"}\n}\n`);
    if (i < names.length - 1) rows.push(`LAYER {\n    ROW=${2 * i + 2}\n    CONTEXT=BOARD\n    TYPE=DIELECTRIC\n    NAME=D${i + 1}\n    POLARITY=POSITIVE\n}\n`);
  });
  rows.push("LAYER {\n    ROW=30\n    CONTEXT=BOARD\n    TYPE=DRILL\n    NAME=DRILL\n    POLARITY=POSITIVE\n    START_NAME=L1\n    END_NAME=L10\n}\n");
  files["job/matrix/matrix"] = rows.join("\n");
  // The outline, so the board imported from the archive is the one the project below describes.
  files["job/steps/pcb/stephdr"] = "UNITS=MM\nX_DATUM=0\nY_DATUM=0\n";
  files["job/steps/pcb/profile"] = ["UNITS=MM", "#", "S P 0", "OB 0 0 I", `OS ${width} 0`, `OS ${width} ${height}`, `OS 0 ${height}`, "OS 0 0", "OE", "SE"].join("\n");
  const perLayer = Math.round(totalFeatureBytes / names.length);
  let featureBytes = 0;
  names.forEach((name, i) => {
    const text = copperLayer(1000 + i, width, height, perLayer, negative.has(name));
    files[`job/steps/pcb/layers/${name}/features`] = text;
    featureBytes += text.length;
  });
  const next = random(7);
  const drill = ["UNITS=MM", "$0 r300", "$1 r3200", "#"];
  for (let i = 0; i < 5000; i++) drill.push(`P ${f(2 + next() * (width - 4))} ${f(2 + next() * (height - 4))} 0 P 0 0`);
  files["job/steps/pcb/layers/drill/features"] = drill.join("\n");

  const project = createEmptyPcbProject();
  project.board.outlineLoops = [
    [
      { id: 1, x: 0, y: 0 },
      { id: 2, x: width, y: 0 },
      { id: 3, x: width, y: height },
      { id: 4, x: 0, y: height },
    ],
  ];
  project.board.stackup = {
    source: "matrix",
    warnings: [],
    layers: names.flatMap((name, i): StackupLayer[] => [
      { id: name, name: name.toUpperCase(), order: 2 * i, type: negative.has(name) ? "plane" : "signal", side: i === 0 ? "TOP" : i === 9 ? "BOTTOM" : "INNER" },
      ...(i < names.length - 1 ? [{ id: `d${i + 1}`, name: `D${i + 1}`, order: 2 * i + 1, type: "dielectric" as const, material: "FR-4" }] : []),
    ]),
  };
  return { files, project, featureBytes };
}
