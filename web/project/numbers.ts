// Number guards for values that may come from a file, a form or a project of any age: a field
// typed `number` can still hold NaN, Infinity, null or text once it has crossed JSON or a parser.

/** Whether the value is a number other than NaN and ±Infinity. */
export function isFiniteNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

/** Whether the value is a finite number above 0. */
export function isPositiveNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value) && value > 0;
}

/** The value when it is a finite number, else `fallback`. */
export function finiteOr(value: unknown, fallback: number): number {
  return isFiniteNumber(value) ? value : fallback;
}
