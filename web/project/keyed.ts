// Records keyed by text from board files (part ids, reference designators). A key such as
// "__proto__" or "constructor" must behave like any other: maps are built without a prototype,
// lookups test own keys only, and nothing is ever assigned into a plain object by such a key.
import type { KeyedRecord } from "./types";

/** A new, empty keyed record without a prototype (serialises as a plain JSON object). */
export function createKeyedRecord<T>(): KeyedRecord<T> {
  return Object.create(null) as KeyedRecord<T>;
}

export function hasOwnKey(record: object | null | undefined, key: string): boolean {
  return record != null && Object.hasOwn(record, key);
}

/** The value stored under `key` itself, never one inherited from a prototype. */
export function getOwn<T>(record: KeyedRecord<T> | null | undefined, key: string): T | undefined {
  return record != null && Object.hasOwn(record, key) ? record[key] : undefined;
}

/** A prototype-free copy with the same keys in the same order. */
export function copyKeyedRecord<T>(record: KeyedRecord<T>): KeyedRecord<T> {
  // The engine's own copy: an edit copies the board's whole instance record, and a loop over
  // 10,000 keys cost it twice as long. The target has no prototype, so "__proto__" is set as
  // an own key like any other.
  return Object.assign(createKeyedRecord<T>(), record);
}
