// A synthetic ODB++ job of a large board for the benchmarks: a rounded outline of OC arcs,
// components on both sides with properties and toeprints, packages with outlines, nets,
// copper layers of pads and traces, and a drill layer. About 2 kB unpacked per component.

export interface SyntheticJobOptions {
  components: number;
  /** Traces per component on each copper layer; they make up most of the size, as on real boards. */
  tracesPerComponent?: number;
}

const PACKAGES = ["RES_0603", "CAP_0402", "SOIC8", "QFN32", "SOT23", "BGA256", "CONN_5x2.54", "IND_1210"];

const f = (v: number) => v.toFixed(4);

export function syntheticOdbJob({ components, tracesPerComponent = 10 }: SyntheticJobOptions): Record<string, string> {
  const cols = Math.ceil(Math.sqrt(components * 2));
  const pitch = 2.5;
  const width = cols * pitch + 10;
  const height = Math.ceil(components / cols) * pitch + 10;
  const r = 3;
  const profile = [
    "UNITS=MM", "#", "S P 0",
    `OB ${r} 0 I`, `OS ${f(width - r)} 0`, `OC ${f(width)} ${r} ${f(width - r)} ${r} N`,
    `OS ${f(width)} ${f(height - r)}`, `OC ${f(width - r)} ${f(height)} ${f(width - r)} ${f(height - r)} N`,
    `OS ${r} ${f(height)}`, `OC 0 ${f(height - r)} ${r} ${f(height - r)} N`, `OS 0 ${r}`, `OC ${r} 0 ${r} ${r} N`, "OE",
    // Four mounting-hole cut-outs, full circles.
    ...[[5, 5], [width - 5, 5], [5, height - 5], [width - 5, height - 5]].flatMap(([x, y]) => [`OB ${f(x + 1.6)} ${f(y)} H`, `OC ${f(x + 1.6)} ${f(y)} ${f(x)} ${f(y)} Y`, "OE"]),
    "SE",
  ].join("\n");

  const layer = (row: number, type: string, name: string, context = "BOARD") => `LAYER {\n    ROW=${row}\n    CONTEXT=${context}\n    TYPE=${type}\n    NAME=${name}\n    POLARITY=POSITIVE\n}\n`;
  const matrix = [
    "STEP {\n    COL=1\n    NAME=PCB\n}\n",
    layer(1, "COMPONENT", "COMP_+_TOP"), layer(2, "SOLDER_MASK", "TOP_MASK"), layer(3, "SIGNAL", "TOP"), layer(4, "DIELECTRIC", "CORE1"),
    layer(5, "POWER_GROUND", "GND"), layer(6, "DIELECTRIC", "CORE2"), layer(7, "SIGNAL", "BOTTOM"), layer(8, "SOLDER_MASK", "BOTTOM_MASK"),
    layer(9, "COMPONENT", "COMP_+_BOT"), layer(10, "DRILL", "D1_8"), layer(11, "DOCUMENT", "ASSEMBLY", "MISC"),
  ].join("\n");

  const eda: string[] = ["HDR Synthetic", "UNITS=MM", "LYR TOP BOTTOM", "#"];
  PACKAGES.forEach((name, i) => {
    const w = 1 + (i % 4);
    const h = 0.5 + (i % 3);
    eda.push(`# PKG ${i}`, `PKG ${name} 1.27 ${f(-w / 2)} ${f(-h / 2)} ${f(w / 2)} ${f(h / 2)}`, "CT",
      `OB ${f(-w / 2)} ${f(-h / 2)} I`, `OS ${f(w / 2)} ${f(-h / 2)}`, `OS ${f(w / 2)} ${f(h / 2)}`, `OS ${f(-w / 2)} ${f(h / 2)}`, `OS ${f(-w / 2)} ${f(-h / 2)}`, "OE", "CE");
    for (let p = 0; p < 3; p++) eda.push(`PIN ${p + 1} S ${f(-w / 2 + (p * w) / 2)} 0 0 U U`, "CR 0 0 0.2");
    eda.push("#");
  });
  for (let n = 0; n < components; n++) eda.push(`NET N${n}`, `SNT TOP T ${n} 0`, `FID C 3 ${n}`, `SNT TOP T ${n} 1`, `FID C 3 ${n + 1}`);

  const top: string[] = ["UNITS=MM", "@0 .comp_height", "@1 .comp_mount_type", "&0 smd", "#"];
  const bottom: string[] = [...top];
  const copper: string[] = ["UNITS=MM", "$0 r500", "$1 rect1000x600", "#"];
  const drill: string[] = ["UNITS=MM", "$0 r300", "$1 r3200", "@0 .drill", "#"];
  let topIndex = 0;
  let bottomIndex = 0;
  for (let i = 0; i < components; i++) {
    const x = 5 + (i % cols) * pitch;
    const y = 5 + Math.floor(i / cols) * pitch;
    const pkg = i % PACKAGES.length;
    const onTop = i % 5 !== 0;
    const out = onTop ? top : bottom;
    const index = onTop ? topIndex++ : bottomIndex++;
    out.push(
      `# CMP ${index}`,
      `CMP ${pkg} ${f(x)} ${f(y)} ${(i * 90) % 360} ${onTop ? "N" : "M"} U${i + 1} ${PACKAGES[pkg]} ;0=${(0.5 + (i % 7) * 0.25).toFixed(2)},1=0`,
      `PRP PART_NUMBER 'PN-${pkg}-${i % 400}'`,
      `PRP DESCRIPTION 'Synthetic part ${i % 400}'`,
      `PRP MANUFACTURER 'Maker ${i % 13}'`,
    );
    for (let p = 0; p < 3; p++) out.push(`TOP ${p} ${f(x - 0.6 + p * 0.6)} ${f(y)} 0 N ${i} ${p} ${p + 1}`);
    for (let p = 0; p < 3; p++) copper.push(`P ${f(x - 0.6 + p * 0.6)} ${f(y)} 1 P 0 0;0=0`);
    for (let t = 0; t < tracesPerComponent; t++) {
      copper.push(`L ${f(x + t * 0.1)} ${f(y + 0.5)} ${f(x + t * 0.1 + 1.2)} ${f(y + 1.7)} 0 P 0;1=${i}`);
    }
    if (i % 2 === 0) drill.push(`P ${f(x + 1.2)} ${f(y + 1.2)} 0 P 1 0;0=2`);
  }
  for (const [x, y] of [[5, 5], [width - 5, 5], [5, height - 5], [width - 5, height - 5]]) drill.push(`P ${f(x)} ${f(y)} 1 P 2 0;0=1`);
  const tools = "UNITS=MM\nTHICKNESS=0\nTOOLS {\n    NUM=1\n    TYPE=VIA\n    FINISH_SIZE=300\n    DRILL_SIZE=300\n}\nTOOLS {\n    NUM=2\n    TYPE=NON_PLATED\n    FINISH_SIZE=3200\n    DRILL_SIZE=3200\n}\n";
  const copperText = copper.join("\n");
  return {
    "synthetic/odb/matrix/matrix": matrix,
    "synthetic/odb/misc/info": "JOB_NAME=synthetic\nODB_VERSION_MAJOR=8\nSAVE_APP=Synthetic Writer 1.0\n",
    "synthetic/odb/misc/attrlist": "UNITS=MM\n.board_thickness = 1.6\n",
    "synthetic/odb/steps/pcb/stephdr": "UNITS=MM\nX_DATUM=0\nY_DATUM=0\n",
    "synthetic/odb/steps/pcb/profile": profile,
    "synthetic/odb/steps/pcb/eda/data": eda.join("\n"),
    "synthetic/odb/steps/pcb/layers/comp_+_top/components": top.join("\n"),
    "synthetic/odb/steps/pcb/layers/comp_+_bot/components": bottom.join("\n"),
    "synthetic/odb/steps/pcb/layers/top/features": copperText,
    "synthetic/odb/steps/pcb/layers/bottom/features": copperText,
    "synthetic/odb/steps/pcb/layers/gnd/features": copperText,
    "synthetic/odb/steps/pcb/layers/d1_8/tools": tools,
    "synthetic/odb/steps/pcb/layers/d1_8/features": drill.join("\n"),
    "synthetic/odb/steps/pcb/layers/top/attrlist": "UNITS=MM\n.copper_weight=1\n",
    "synthetic/odb/steps/pcb/layers/core1/attrlist": "UNITS=MM\n.layer_dielectric=0.7\n",
  };
}
