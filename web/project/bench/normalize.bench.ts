// Normalising a freshly imported 10,000-component board and resolving every component: the
// store does this on every project change. scripts/bench.d/project.sh prints its
// figures; on its own: npx vitest bench --run project/bench
import { bench, describe } from "vitest";
import { createDefaultPartThermal, createEmptyPcbProject } from "../create";
import { normalizePcbProject } from "../normalize";
import { selectResolvedComponents } from "../selectors";
import type { PcbProject } from "../types";

const INSTANCES = 10_000;
const PARTS = 2_000;

function largeBoard(): PcbProject {
  const project = createEmptyPcbProject();
  const outline = Array.from({ length: 400 }, (_, i) => {
    const a = (i / 400) * 2 * Math.PI;
    return { x: 100 + 100 * Math.cos(a), y: 80 + 80 * Math.sin(a), id: 0 };
  });
  outline.push({ ...outline[0] });
  project.board.outlineLoops = [outline];
  project.board.stats = undefined;
  for (let p = 0; p < PARTS; p++) {
    project.parts[`PN-${p}::PKG-${p % 40}`] = {
      partNumber: `PN-${p}`,
      packageType: `PKG-${p % 40}`,
      materialName: "Typical Plastic Package",
      thermal: createDefaultPartThermal(),
      ...(p % 3 === 0
        ? { geometry: [[{ x: -1, y: -0.5 }, { x: 1, y: -0.5 }, { x: 1, y: 0.5 }, { x: -1, y: 0.5 }]] }
        : p % 3 === 1
          ? { lengthMm: 1.6 }
          : {}),
    };
  }
  const partIds = Object.keys(project.parts);
  for (let i = 0; i < INSTANCES; i++) {
    const refDes = `U${i}`;
    project.instances[refDes] = {
      refDes,
      partId: partIds[i % PARTS],
      x: (i % 100) * 2,
      y: Math.floor(i / 100) * 1.6,
      rotation: (i % 4) * 90,
      side: i % 2 ? "BOTTOM" : "TOP",
      active: true,
      visible: true,
    };
  }
  return project;
}

function normalizeAndResolve(project: PcbProject): number {
  return selectResolvedComponents(normalizePcbProject(project)).length;
}

const raw = largeBoard();
const normalized = normalizePcbProject(raw);

describe(`normalise and resolve ${INSTANCES} instances`, () => {
  bench("project-normalize-10k-fresh", () => {
    normalizeAndResolve(raw);
  });
  bench("project-normalize-10k-normalised", () => {
    normalizeAndResolve(normalized);
  });
});
