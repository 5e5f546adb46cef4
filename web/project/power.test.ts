import { describe, expect, it } from "vitest";

import { instancePowerW, ownPowerW } from "./power";

describe("an instance's power", () => {
  // [case, the instance's powerDissipationW (absent when "absent"), the part's defaultPowerW, expected]
  const ABSENT = Symbol("absent");
  it.each([
    ["its own power", 0.2, 0.75, 0.2],
    ["a stored 0, which is a value", 0, 0.75, 0],
    ["a negative power as stored", -1, 0.75, -1],
    ["no power of its own: the part's", ABSENT, 0.75, 0.75],
    ["the part's 0, which is a value", ABSENT, 0, 0],
    ["null in place of a power: the part's", null, 0.75, 0.75],
    ["NaN in place of a power: the part's", Number.NaN, 0.75, 0.75],
    ["text in place of a power: the part's", "0.5", 0.75, 0.75],
    ["neither has one", ABSENT, ABSENT, undefined],
    ["a part power that is no number", ABSENT, Number.POSITIVE_INFINITY, undefined],
    ["no part at all", ABSENT, undefined, undefined],
  ] as const)("%s", (_, own, partPower, expected) => {
    const instance = own === ABSENT ? {} : { powerDissipationW: own as number };
    const part = partPower === undefined ? undefined : partPower === ABSENT ? {} : { defaultPowerW: partPower as number };
    expect(instancePowerW(instance, part)).toBe(expected);
  });

  it("reads the instance's own power alone without the part", () => {
    expect(ownPowerW({ powerDissipationW: 0 })).toBe(0);
    expect(ownPowerW({})).toBeUndefined();
    expect(ownPowerW({ powerDissipationW: null as unknown as number })).toBeUndefined();
  });
});
