// Type guards for what the host answers, built from a few small pieces so that each command
// family states its record's shape once. A record guard ignores keys it does not name: a newer
// host may add some.

/** True when `x` has the shape of `T`. */
export type Guard<T> = (x: unknown) => x is T;

/** The type a guard admits. */
export type Guarded<G> = G extends Guard<infer T> ? T : never;

export const isString: Guard<string> = (x): x is string => typeof x === "string";
export const isNumber: Guard<number> = (x): x is number => typeof x === "number";
export const isBoolean: Guard<boolean> = (x): x is boolean => typeof x === "boolean";
export const isNull: Guard<null> = (x): x is null => x === null;
/** For a reply its caller reads with its own guard. */
export const isAnyReply: Guard<unknown> = (_x): _x is unknown => true;

export function nullable<T>(guard: Guard<T>): Guard<T | null> {
  return (x): x is T | null => x === null || guard(x);
}

/** A key that may be absent (or undefined). */
export function optional<T>(guard: Guard<T>): Guard<T | undefined> {
  return (x): x is T | undefined => x === undefined || guard(x);
}

export function arrayOf<T>(guard: Guard<T>): Guard<T[]> {
  return (x): x is T[] => {
    if (!Array.isArray(x)) return false;
    // A plain loop: a library answers thousands of records at a time.
    for (let i = 0; i < x.length; i++) if (!guard(x[i])) return false;
    return true;
  };
}

/** A plain object whose named keys each pass their guard. */
export function recordOf<S extends Record<string, Guard<unknown>>>(shape: S): Guard<{ [K in keyof S]: Guarded<S[K]> }> {
  const entries = Object.entries(shape);
  return (x): x is { [K in keyof S]: Guarded<S[K]> } => {
    if (typeof x !== "object" || x === null || Array.isArray(x)) return false;
    const record = x as Record<string, unknown>;
    for (let i = 0; i < entries.length; i++) if (!entries[i][1](record[entries[i][0]])) return false;
    return true;
  };
}

/** A file's bytes: a byte array as the desktop host hands it over, or the array of byte values. */
export const isByteReply: Guard<Uint8Array | number[]> = (x): x is Uint8Array | number[] => {
  if (x instanceof Uint8Array) return true;
  if (!Array.isArray(x)) return false;
  for (let i = 0; i < x.length; i++) {
    const v = x[i];
    if (typeof v !== "number" || !(v >= 0 && v <= 255) || Math.floor(v) !== v) return false;
  }
  return true;
};
