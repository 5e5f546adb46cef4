// How far from the origin a model may reach. A real board spans well under a metre; a kilometre
// keeps a thousandfold margin, and every coordinate, size and thickness within it stays a finite
// number through scaling, extents and the writers' arithmetic (1.7e308 turns into NaN there).

export const MAX_MODEL_REACH_MM = 1e6;

/** Whether a value in millimetres is finite and within a kilometre of zero. */
export function isWithinModelReach(mm: number): boolean {
  return Number.isFinite(mm) && Math.abs(mm) <= MAX_MODEL_REACH_MM;
}
