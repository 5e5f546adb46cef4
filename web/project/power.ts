// The power an instance dissipates. A part's `defaultPowerW` stands for every instance of it
// that has no power of its own, so the counts and the outputs all read power through here.
import { isFiniteNumber } from "./numbers";
import type { ComponentInstance, PartDefinition } from "./types";

/**
 * The instance's own power: a finite number it holds. A stored 0 is a value; an absent key, and
 * anything a file or a form may leave behind in its place (null, NaN, text), is none.
 */
export function ownPowerW(instance: Pick<ComponentInstance, "powerDissipationW">): number | undefined {
  const power = instance.powerDissipationW as unknown;
  return isFiniteNumber(power) ? power : undefined;
}

/** The instance's own power, else its part's default power, else none. */
export function instancePowerW(
  instance: Pick<ComponentInstance, "powerDissipationW">,
  part: Pick<PartDefinition, "defaultPowerW"> | undefined,
): number | undefined {
  const own = ownPowerW(instance);
  if (own !== undefined) return own;
  const power = part?.defaultPowerW as unknown;
  return isFiniteNumber(power) ? power : undefined;
}
