// JSON text of a large value built a slice at a time, handing the page back between slices: the
// whole project of a board of thousands of parts takes tens of milliseconds to write out, and a
// keystroke or a click that came meanwhile waited for all of it. The value must not change while
// it is written (projects are replaced, never changed in place, so a project stays as it was).

export interface Slicing {
  /** How long one slice may run before the page gets its turn; 4 ms unless given. */
  sliceMs?: number;
  /** Called between slices; true stops the work (the result is then null). */
  stale?: () => boolean;
  /** Hands the page back for a moment; a message to itself unless given (a timer would be
   *  clamped to 4 ms after a few nested ones). */
  yieldToPage?: () => Promise<void>;
  /** Rejects a number that is not finite: JSON would write it as null, which the file's reader
   *  refuses. The error is given the number's path (`project.instances.R1.x`) and thrown. */
  nonFinite?: (path: string) => Error;
}

export class SlicingStopped extends Error {
  constructor() {
    super("Stopped: the value was replaced");
  }
}

/** A container with more members than this, or holding one, is written member by member. */
const SMALL = 16;

export function yieldToPageByMessage(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

type Rec = Record<string, unknown>;

function isContainer(value: unknown): value is object {
  return typeof value === "object" && value !== null;
}

function sizeOf(value: object): number {
  return Array.isArray(value) ? value.length : Object.keys(value).length;
}

// Whether a value is worth writing member by member: large itself, or within two levels of a
// large container (a project's instances, a board's sections and their features).
function isLarge(value: object, levels: number): boolean {
  if (sizeOf(value) > SMALL) return true;
  if (levels === 0) return false;
  const members = Array.isArray(value) ? value : Object.values(value as Rec);
  for (const member of members) if (isContainer(member) && isLarge(member, levels - 1)) return true;
  return false;
}

function withToJson(value: unknown, key: string): unknown {
  if (isContainer(value) && typeof (value as { toJSON?: unknown }).toJSON === "function") {
    return (value as { toJSON: (key: string) => unknown }).toJSON(key);
  }
  return value;
}

function holdsNonFinite(value: unknown, trail: string[]): boolean {
  if (typeof value === "number") return !Number.isFinite(value);
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i++) {
      if (holdsNonFinite(value[i], trail)) {
        trail.push(`[${i}]`);
        return true;
      }
    }
    return false;
  }
  if (isContainer(value)) {
    for (const key of Object.keys(value)) {
      if (holdsNonFinite((value as Rec)[key], trail)) {
        trail.push(`.${key}`);
        return true;
      }
    }
  }
  return false;
}

/** The path of the first non-finite number in a value under `path`, or null. */
export function nonFinitePath(value: unknown, path: string): string | null {
  // The path is put together on the way out of a hit only: a large board has hundreds of
  // thousands of values, and naming each one on the way in cost more than checking it.
  const trail: string[] = [];
  if (!holdsNonFinite(value, trail)) return null;
  const inner = trail.reverse().join("");
  return path === "" && inner.startsWith(".") ? inner.slice(1) : path + inner;
}

/**
 * `JSON.stringify(value, null, indent)` (`indent` 0: the compact form), the same text, written
 * in slices. Null when `slicing.stale` stopped it.
 */
export async function stringifyInSlices(value: unknown, indent: number, slicing: Slicing = {}): Promise<string | null> {
  const sliceMs = slicing.sliceMs ?? 4;
  const yieldToPage = slicing.yieldToPage ?? yieldToPageByMessage;
  const out: string[] = [];
  const ancestors = new Set<object>();
  let sliceStart = performance.now();

  const pause = async () => {
    if (performance.now() - sliceStart < sliceMs) return;
    await yieldToPage();
    if (slicing.stale?.()) throw new SlicingStopped();
    sliceStart = performance.now();
  };

  // Writes one value (toJSON already applied) at `depth`; false when JSON leaves it out.
  const write = async (v: unknown, depth: number, path: string): Promise<boolean> => {
    if (!isContainer(v) || !isLarge(v, 2)) {
      if (slicing.nonFinite) {
        const bad = nonFinitePath(v, path);
        if (bad !== null) throw slicing.nonFinite(bad);
      }
      const text = JSON.stringify(v, null, indent);
      if (text === undefined) return false;
      out.push(indent > 0 && depth > 0 && text.includes("\n") ? text.replaceAll("\n", `\n${" ".repeat(depth * indent)}`) : text);
      return true;
    }
    if (ancestors.has(v)) throw new TypeError("JSON.stringify cannot serialize cyclic structures.");
    ancestors.add(v);
    const inner = indent > 0 ? `\n${" ".repeat((depth + 1) * indent)}` : "";
    const close = indent > 0 ? `\n${" ".repeat(depth * indent)}` : "";
    const array = Array.isArray(v);
    out.push(array ? "[" : "{");
    let written = 0;
    if (array) {
      for (let i = 0; i < v.length; i++) {
        await pause();
        out.push(written++ > 0 ? `,${inner}` : inner);
        if (!(await write(withToJson(v[i], String(i)), depth + 1, `${path}[${i}]`))) out.push("null");
      }
    } else {
      for (const key of Object.keys(v)) {
        await pause();
        const member = withToJson((v as Rec)[key], key);
        if (member === undefined || typeof member === "function" || typeof member === "symbol") continue;
        const at = out.length;
        out.push(`${written > 0 ? "," : ""}${inner}${JSON.stringify(key)}${indent > 0 ? ": " : ":"}`);
        if (await write(member, depth + 1, path ? `${path}.${key}` : key)) written++;
        else out.length = at;
      }
    }
    if (written > 0) out.push(close);
    out.push(array ? "]" : "}");
    ancestors.delete(v);
    return true;
  };

  try {
    await write(withToJson(value, ""), 0, "");
  } catch (error) {
    if (error instanceof SlicingStopped) return null;
    throw error;
  }
  return out.join("");
}
