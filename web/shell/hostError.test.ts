import { afterEach, describe, expect, it, vi } from "vitest";

import { invokeNative } from "./bridge";
import { errorText } from "./errorText";
import { isNull, isString } from "./guards";
import { HostError } from "./hostError";

const serviceError = { code: "NETWORK_ERROR", message: "down" };

describe("HostError", () => {
  // [what the host sent, message and errorText, String and errorText withName]
  it.each([
    ["the command's text", "Source file does not exist", "Source file does not exist", "Source file does not exist"],
    ["a coded object", serviceError, "down", "down"],
    ["a lost transport", new TypeError("Failed to fetch"), "Failed to fetch", "TypeError: Failed to fetch"],
    ["nothing", undefined, "undefined", "undefined"],
  ])("reads %s as the pages always showed it", (_name, failure, message, named) => {
    const e = new HostError("fs_copy_file", failure);
    expect([e.message, errorText(e), String(e), errorText(e, { withName: true })]).toEqual([message, message, named, named]);
    expect([e.command, e.failure]).toEqual(["fs_copy_file", failure]);
  });
});

describe("errorText of other thrown values", () => {
  it.each([
    ["an exception", new TypeError("x"), "x", "TypeError: x"],
    ["an error object posted from a worker", { message: "bad archive" }, "bad archive", "bad archive"],
    ["a text", "plain", "plain", "plain"],
    ["null", null, "null", "null"],
  ])("of %s", (_name, e, message, named) => {
    expect([errorText(e), errorText(e, { withName: true })]).toEqual([message, named]);
  });
});

describe("invokeNative's failures", () => {
  afterEach(() => vi.unstubAllGlobals());

  const host = (invoke: () => Promise<unknown>) => vi.stubGlobal("window", { __TOBRISK_IPC__: { invoke } });

  it("carries the host's refusal, coded object included", async () => {
    host(() => Promise.reject(serviceError));
    const e = await invokeNative("update_check_latest", isNull).catch((x: unknown) => x);
    expect(e).toBeInstanceOf(HostError);
    expect(e).toMatchObject({ command: "update_check_latest", failure: serviceError, message: "down" });
  });

  it.each([
    ["a missing answer", undefined],
    ["a number for a path", 3],
    ["a record for a path", { path: "/a" }],
  ])("makes %s the command's failure, naming the command", async (_name, answer) => {
    host(async () => answer);
    const e = await invokeNative("fs_get_downloads_dir", isString).catch((x: unknown) => x);
    expect(e).toBeInstanceOf(HostError);
    expect(String(e)).toBe("The host answered fs_get_downloads_dir with a reply of the wrong shape");
  });
});
