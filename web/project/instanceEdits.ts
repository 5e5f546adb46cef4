// Which instances an edit replaced, noted by the project it made. What is built from every
// instance of a project (the list's rows, the views' components) can then carry its last build
// to the edited project by building the replaced instances' entries again, instead of walking
// the whole board on every keystroke of a power.
import type { ComponentInstance, PcbProject } from "./types";

interface InstanceEdit {
  // Held weakly: each keystroke's project would otherwise keep every earlier one (and its copy
  // of the instance record) alive. A base gone means a fresh walk, never a wrong list.
  base: WeakRef<PcbProject>;
  keys: readonly string[];
}

const edits = new WeakMap<PcbProject, InstanceEdit>();

/**
 * Notes that `next` is `base` with the instances under `keys` replaced (no instance added or
 * removed, the parts and the board the same objects). Anything else is not noted.
 */
export function noteInstanceEdit(base: PcbProject, next: PcbProject, keys: Iterable<string>): void {
  if (next === base || next.parts !== base.parts || next.board !== base.board) return;
  edits.set(next, { base: new WeakRef(base), keys: [...keys] });
}

// Further back than this, a walk of the board costs less than following the edits.
const MAX_EDITS = 256;

/**
 * The keys of the instances `next` replaced in `base`, through any number of noted edits in a
 * row (the page follows the store a frame late, so it can skip some); null when `next` was not
 * made from `base` that way.
 */
function replacedInstanceKeys(base: PcbProject, next: PcbProject): ReadonlySet<string> | null {
  const keys = new Set<string>();
  let at: PcbProject | undefined = next;
  for (let steps = 0; at !== base; steps++) {
    const edit: InstanceEdit | undefined = at && edits.get(at);
    if (!edit || steps >= MAX_EDITS) return null;
    for (const key of edit.keys) keys.add(key);
    at = edit.base.deref();
  }
  return keys;
}

/** The entry of one instance of `project`, or none (`undefined`) for an instance left out. */
export type InstanceEntry<T> = (instance: ComponentInstance, project: PcbProject) => T | undefined;

interface Built<T> {
  project: PcbProject;
  list: T[];
  /** The key of each entry of `list`. */
  keys: readonly string[];
  /** Each key's place in `list`, absent where its instance was left out; made at the first edit. */
  places: Map<string, number> | null;
}

/**
 * A list with an entry per instance of the project, in the instances' key order, kept from one
 * project to the next: after a noted edit, a copy of the last list with the replaced instances'
 * entries built again; otherwise (a new board, an edit of a part) built afresh. Either way the
 * list is the one a fresh build gives.
 */
export class InstanceList<T> {
  private last: Built<T> | null = null;

  constructor(private readonly entry: InstanceEntry<T>) {}

  of(project: PcbProject): T[] {
    const last = this.last;
    if (last?.project === project) return last.list;
    const keys = last ? replacedInstanceKeys(last.project, project) : null;
    const carried = last && keys ? this.carry(last, project, keys) : null;
    this.last = carried ?? this.build(project);
    return this.last.list;
  }

  private build(project: PcbProject): Built<T> {
    const list: T[] = [];
    const keys: string[] = [];
    for (const key of Object.keys(project.instances)) {
      const entry = this.entry(project.instances[key], project);
      if (entry === undefined) continue;
      list.push(entry);
      keys.push(key);
    }
    return { project, list, keys, places: null };
  }

  private carry(last: Built<T>, project: PcbProject, keys: ReadonlySet<string>): Built<T> | null {
    const places = last.places ?? placesOf(last.keys);
    const list = last.list.slice();
    for (const key of keys) {
      const instance = Object.hasOwn(project.instances, key) ? project.instances[key] : undefined;
      if (!instance) return null;
      const entry = this.entry(instance, project);
      const place = places.get(key);
      // An instance that came into the list or left it moves every place after it.
      if ((place === undefined) !== (entry === undefined)) return null;
      if (place !== undefined) list[place] = entry as T;
    }
    return { project, list, keys: last.keys, places };
  }
}

function placesOf(keys: readonly string[]): Map<string, number> {
  const places = new Map<string, number>();
  for (let place = 0; place < keys.length; place++) places.set(keys[place], place);
  return places;
}
