// Keeping the primary component in view: its group opens the first time the primary lands in
// it, and after that the list centres it whenever its place in the list changes.

export interface FollowPrimaryInput {
  /** The primary row's group key, or null without a primary row. */
  primaryGroupKey: string | null;
  /** The group key seen at the last run. */
  lastSeenKey: string | null;
  search: string;
  expanded: ReadonlySet<string>;
  /** Index of the primary row's item in the flat list, or -1. */
  primaryItemIndex: number;
}

export type FollowPrimaryStep = { kind: "expand"; key: string } | { kind: "scroll"; index: number } | { kind: "none" };

export function followPrimaryStep(input: FollowPrimaryInput): FollowPrimaryStep {
  const { primaryGroupKey: key } = input;
  if (key !== null && key !== input.lastSeenKey && input.search === "" && !input.expanded.has(key)) {
    return { kind: "expand", key };
  }
  if (input.primaryItemIndex >= 0) return { kind: "scroll", index: input.primaryItemIndex };
  return { kind: "none" };
}
