import { describe, expect, it } from "vitest";

import { copyKeyedRecord, createKeyedRecord, getOwn } from "./keyed";

describe("copyKeyedRecord", () => {
  it("copies every key, those special to plain objects too, in order, into a record without a prototype", () => {
    const record = createKeyedRecord<number>();
    for (const key of ["R2", "__proto__", "constructor", "10", "toString", "hasOwnProperty", "2", "R1"]) record[key] = key.length;
    const copy = copyKeyedRecord(record);
    expect(Object.getPrototypeOf(copy)).toBeNull();
    expect(copy).not.toBe(record);
    expect(Object.keys(copy)).toEqual(Object.keys(record));
    expect(JSON.stringify(copy)).toBe(JSON.stringify(record));
    expect(getOwn(copy, "__proto__")).toBe(9);
    copy.R1 = 0;
    expect(record.R1).toBe(2);
  });
});
