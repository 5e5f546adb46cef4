// Writes a small IDF 3.0 pair in millimetres for the view tests and benchmarks: a rectangular
// board, rectangular footprints and the placements asked for.
import { writeFileSync } from "node:fs";
import path from "node:path";

export interface FootprintSpec {
  partNumber: string;
  length: number;
  width: number;
  height: number;
}

export interface PlacementSpec {
  refDes: string;
  partNumber: string;
  x: number;
  y: number;
  rotation?: number;
  side: "TOP" | "BOTTOM";
}

export interface BoardSpec {
  name: string;
  width: number;
  height: number;
  thickness: number;
  holes?: { x: number; y: number; dia: number }[];
  footprints: FootprintSpec[];
  placements: PlacementSpec[];
}

/** Writes `<name>.emn` and `<name>.emp` into the folder; answers the board file's path. */
export function writeBoardPair(folder: string, board: BoardSpec): string {
  const emn: string[] = [
    ".HEADER",
    `BOARD_FILE 3.0 "Tobrisk tests" 2026/12/16.00:00:00 1`,
    `"${board.name}" MM`,
    ".END_HEADER",
    ".BOARD_OUTLINE ECAD",
    String(board.thickness),
    "0 0 0 0",
    `0 ${board.width} 0 0`,
    `0 ${board.width} ${board.height} 0`,
    `0 0 ${board.height} 0`,
    "0 0 0 0",
    ".END_BOARD_OUTLINE",
    ".DRILLED_HOLES",
    ...(board.holes ?? []).map((h) => `${h.dia} ${h.x} ${h.y} NPTH BOARD MTG ECAD`),
    ".END_DRILLED_HOLES",
    ".PLACEMENT",
  ];
  for (const p of board.placements) {
    emn.push(`"PKG-${p.partNumber}" "${p.partNumber}" "${p.refDes}"`, `${p.x} ${p.y} 0 ${p.rotation ?? 0} ${p.side} PLACED`);
  }
  emn.push(".END_PLACEMENT", "");
  const emp: string[] = [".HEADER", `LIBRARY_FILE 3.0 "Tobrisk tests" 2026/12/16.00:00:00 1`, ".END_HEADER"];
  for (const f of board.footprints) {
    const l = f.length / 2;
    const w = f.width / 2;
    emp.push(
      ".ELECTRICAL",
      `"PKG-${f.partNumber}" "${f.partNumber}" MM ${f.height}`,
      `0 ${-l} ${-w} 0`,
      `0 ${l} ${-w} 0`,
      `0 ${l} ${w} 0`,
      `0 ${-l} ${w} 0`,
      `0 ${-l} ${-w} 0`,
      ".END_ELECTRICAL",
    );
  }
  emp.push("");
  const emnPath = path.join(folder, `${board.name}.emn`);
  writeFileSync(emnPath, emn.join("\n"));
  writeFileSync(path.join(folder, `${board.name}.emp`), emp.join("\n"));
  return emnPath;
}
