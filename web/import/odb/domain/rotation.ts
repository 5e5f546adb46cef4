// How component angles of an archive are read: as written, or remapped for tools that write
// clockwise angles.
import type { OdbRotationMode } from "./diagnostics";

/** 360 - a, reduced into [0, 360); anything not finite gives 0. */
export function remapRotationCw(angle: number): number {
  const v = 360 - angle;
  if (!Number.isFinite(v)) return 0;
  const r = ((v % 360) + 360) % 360;
  return Math.abs(r - 360) < 1e-9 ? 0 : r;
}

export type RotationDecision = "manual:raw" | "manual:cw" | "auto:fablink->raw" | "auto:layout->raw" | "auto:default->raw";

export function resolveRotationMode(
  requested: OdbRotationMode,
  sourceApp: string | undefined,
): { mode: "raw" | "cw"; decision: RotationDecision } {
  if (requested === "raw") return { mode: "raw", decision: "manual:raw" };
  if (requested === "cw") return { mode: "cw", decision: "manual:cw" };
  const app = (sourceApp ?? "").toLowerCase();
  if (app.includes("fablink")) return { mode: "raw", decision: "auto:fablink->raw" };
  if (app.includes("xpedition layout")) return { mode: "raw", decision: "auto:layout->raw" };
  return { mode: "raw", decision: "auto:default->raw" };
}
