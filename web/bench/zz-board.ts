import { writeFileSync } from "node:fs";
import path from "node:path";
const COMPONENTS = 20_000;
const PART_NUMBERS = 400;
export function writeBoardForProfile(folder: string): string {
  const emn = [".HEADER", 'BOARD_FILE 3.0 "Bench Generator" 2026/12/15.12:00:00 1', '"bench20k" MM', ".END_HEADER"];
  emn.push(".BOARD_OUTLINE ECAD", "1.6", "0 0 0 0", "0 400 0 0", "0 400 300 0", "0 0 300 0", "0 0 0 0", ".END_BOARD_OUTLINE");
  emn.push(".PLACEMENT");
  for (let i = 0; i < COMPONENTS; i++) {
    const pn = i % PART_NUMBERS;
    const prefix = "RCULDQ"[pn % 6];
    emn.push(`"PKG${pn}" "PN-${pn}" ${prefix}${i + 1}`);
    emn.push(`${(5 + (i % 200) * 1.95).toFixed(3)} ${(5 + Math.floor(i / 200) * 2.9).toFixed(3)} 0 ${(i % 4) * 90} ${i % 3 === 0 ? "BOTTOM" : "TOP"} PLACED`);
  }
  emn.push(".END_PLACEMENT");
  const emp = [".HEADER", 'LIBRARY_FILE 3.0 "Bench Generator" 2026/12/15.12:00:00 1', ".END_HEADER"];
  for (let pn = 0; pn < PART_NUMBERS; pn++) {
    emp.push(".ELECTRICAL", `"PKG${pn}" "PN-${pn}" MM 0.5`, "0 -0.5 -0.25 0", "0 0.5 -0.25 0", "0 0.5 0.25 0", "0 -0.5 0.25 0", "0 -0.5 -0.25 0", ".END_ELECTRICAL");
  }
  writeFileSync(path.join(folder, "bench20k.emn"), emn.join("\n") + "\n");
  writeFileSync(path.join(folder, "bench20k.emp"), emp.join("\n") + "\n");
  return path.join(folder, "bench20k.emn");
}

