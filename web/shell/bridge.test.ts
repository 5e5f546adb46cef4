import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import * as bridge from "./bridge";
import { basename, invokeNative, isDesktopHost } from "./bridge";
import { arrayOf, isAnyReply, isNumber, isString, recordOf } from "./guards";
import { HostError } from "./hostError";

describe("invokeNative", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it("is outside the desktop host when no bridge global exists", async () => {
    vi.stubGlobal("window", {});
    expect(isDesktopHost()).toBe(false);
    await expect(invokeNative("settings_get", isAnyReply)).rejects.toBeInstanceOf(TypeError);
  });

  it("hands the command and an empty object to the host and returns its answer unchanged", async () => {
    const invoke = vi.fn(async () => ({ databaseFileName: "tobrisk.db" }));
    vi.stubGlobal("window", { __TOBRISK_IPC__: { invoke } });
    expect(isDesktopHost()).toBe(true);
    await expect(invokeNative("settings_get", recordOf({ databaseFileName: isString }))).resolves.toEqual({ databaseFileName: "tobrisk.db" });
    expect(invoke).toHaveBeenCalledWith("settings_get", {});
  });

  it("rejects with a HostError carrying the host's failure value as it came", async () => {
    vi.stubGlobal("window", { __TOBRISK_IPC__: { invoke: async () => Promise.reject("Source file does not exist") } });
    await expect(invokeNative("fs_copy_file", isAnyReply, { sourcePath: "a", destPath: "b" })).rejects.toEqual(
      new HostError("fs_copy_file", "Source file does not exist"),
    );
  });
});

describe("file command wrappers", () => {
  const calls: Array<[string, Record<string, unknown>]> = [];
  let answer: unknown = null;

  beforeEach(() => {
    calls.length = 0;
    answer = null;
    const invoke = async (cmd: string, args: Record<string, unknown>) => {
      calls.push([cmd, args]);
      return answer;
    };
    vi.stubGlobal("window", { __TOBRISK_IPC__: { invoke } });
  });
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  const bytes = [0, 127, 255];
  // An answer of each command's shape; the others answer null.
  const answers: Record<string, unknown> = {
    fs_get_downloads_dir: "/home/u/Downloads",
    fs_path_exists: false,
    fs_file_size: 0,
    fs_read_text_file: "",
    fs_read_binary_file: [],
  };
  const cases: Array<[string, () => Promise<unknown>, string, Record<string, unknown>]> = [
    ["getDownloadsDirectory", () => bridge.getDownloadsDirectory(), "fs_get_downloads_dir", {}],
    ["openFolder", () => bridge.openFolder("/d"), "fs_open_folder", { path: "/d" }],
    ["appendLog", () => bridge.appendLog("warn", "m\nn"), "fs_append_log", { level: "warn", message: "m\nn" }],
    ["pathExists", () => bridge.pathExists(""), "fs_path_exists", { path: "" }],
    ["fileSize", () => bridge.fileSize("/b/x.tgz"), "fs_file_size", { path: "/b/x.tgz" }],
    ["readTextFile", () => bridge.readTextFile("/a.brevix"), "fs_read_text_file", { path: "/a.brevix" }],
    ["readBinaryFile", () => bridge.readBinaryFile("/a.zip"), "fs_read_binary_file", { path: "/a.zip" }],
    ["writeTextFile", () => bridge.writeTextFile("/a", ""), "fs_write_text_file", { path: "/a", content: "" }],
    ["writeBinaryFile", () => bridge.writeBinaryFile("/a.png", bytes), "fs_write_binary_file", { path: "/a.png", data: bytes }],
    ["copyFile", () => bridge.copyFile("/s", "/d"), "fs_copy_file", { sourcePath: "/s", destPath: "/d" }],
    ["moveFile", () => bridge.moveFile("/s", "/d"), "fs_move_file", { sourcePath: "/s", destPath: "/d" }],
    ["deleteFile", () => bridge.deleteFile("/s"), "fs_delete_file", { path: "/s" }],
    ["pickEmnFile", () => bridge.pickEmnFile(), "fs_pick_emn_file", {}],
    ["pickOdbFile", () => bridge.pickOdbFile(), "fs_pick_odb_file", {}],
    ["pickBrevixFile", () => bridge.pickBrevixFile(), "fs_pick_brevix_file", {}],
    ["pickBrevixSavePath", () => bridge.pickBrevixSavePath(""), "fs_pick_brevix_save_path", { defaultFileName: "" }],
    ["pickExcelSavePath", () => bridge.pickExcelSavePath("t"), "fs_pick_excel_save_path", { defaultFileName: "t" }],
    ["pickStepSavePath", () => bridge.pickStepSavePath("m"), "fs_pick_step_save_path", { defaultFileName: "m" }],
    ["pickPngSavePath without a folder", () => bridge.pickPngSavePath("pcb-preview.png"), "fs_pick_png_save_path",
      { defaultFileName: "pcb-preview.png", initialDir: null }],
    ["pickPngSavePath with undefined", () => bridge.pickPngSavePath("a", undefined), "fs_pick_png_save_path",
      { defaultFileName: "a", initialDir: null }],
    ["pickPngSavePath with null", () => bridge.pickPngSavePath("a", null), "fs_pick_png_save_path",
      { defaultFileName: "a", initialDir: null }],
    ["pickPngSavePath with an empty folder", () => bridge.pickPngSavePath("a", ""), "fs_pick_png_save_path",
      { defaultFileName: "a", initialDir: "" }],
    ["pickPngSavePath with a folder", () => bridge.pickPngSavePath("a", "/shots"), "fs_pick_png_save_path",
      { defaultFileName: "a", initialDir: "/shots" }],
    ["openPath", () => bridge.openPath(" https://x "), "fs_open_path", { path: " https://x " }],
  ];

  it.each(cases)("%s sends its command with exactly these keys", async (_name, run, command, args) => {
    answer = answers[command] ?? null;
    await run();
    expect(calls).toHaveLength(1);
    expect(calls[0][0]).toBe(command);
    // JSON is what crosses: an undefined key would vanish and count as missing.
    expect(JSON.parse(JSON.stringify(calls[0][1]))).toStrictEqual(args);
    expect(calls[0][1]).toStrictEqual(args);
  });

  it.each([
    ["pickEmnFile", () => bridge.pickEmnFile()],
    ["pickOdbFile", () => bridge.pickOdbFile()],
  ])("%s opens its dialog only once the page has painted its next frame", async (_name, run) => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    const picked = run();
    await new Promise((r) => setTimeout(r, 0));
    expect([calls.length, frames.length]).toEqual([0, 1]);
    frames[0](0);
    await picked;
    expect(calls).toHaveLength(1);
  });

  it("sends writeBinaryFile's plain array as the very array it was given", async () => {
    const data = [1, 2, 3];
    await bridge.writeBinaryFile("/a", data);
    expect(calls[0][1].data).toBe(data);
  });

  it.each([
    ["an empty file", [], []],
    ["the three extreme bytes", [0, 127, 255], [0, 127, 255]],
  ])("readBinaryFile turns %s into a byte array of the same values", async (_name, answered, expected) => {
    answer = answered;
    const got = await bridge.readBinaryFile("/f");
    expect(got).toBeInstanceOf(Uint8Array);
    expect(Array.from(got)).toEqual(expected);
  });

  it("readBinaryFile takes the bytes as they come from a host that hands bytes over", async () => {
    const bytes = new Uint8Array([0, 127, 255]);
    const invokeBytes = vi.fn(async () => bytes);
    vi.stubGlobal("window", { __TOBRISK_IPC__: { invoke: async () => [9], invokeBytes } });
    await expect(bridge.readBinaryFile("/f")).resolves.toBe(bytes);
    expect(invokeBytes).toHaveBeenCalledWith("fs_read_binary_file", { path: "/f" });
    // Every other command keeps the plain answer.
    await expect(invokeNative("fs_read_binary_file", arrayOf(isNumber), { path: "/f" })).resolves.toEqual([9]);
  });

  it("saveThermalModel sends the file's own name and one number per byte", async () => {
    answer = "/home/u/.tobrisk/thermal-models/model__1_.xml";
    const file = new File([new Uint8Array([0, 127, 255, 10])], "model (1).xml");
    await expect(bridge.saveThermalModel(file)).resolves.toBe(answer);
    expect(calls).toEqual([["fs_save_thermal_model", { fileName: "model (1).xml", data: [0, 127, 255, 10] }]]);
    expect(Array.isArray(calls[0][1].data)).toBe(true);
  });

  it("saveThermalModel of a file that cannot be read rejects and sends nothing", async () => {
    const unreadable = { name: "m.xml", arrayBuffer: () => Promise.reject(new Error("NotReadableError")) };
    await expect(bridge.saveThermalModel(unreadable as unknown as File)).rejects.toThrow("NotReadableError");
    expect(calls).toHaveLength(0);
  });

  it("passes a command failure to the caller as a HostError with the host's text unchanged", async () => {
    vi.stubGlobal("window", { __TOBRISK_IPC__: { invoke: () => Promise.reject("Source file does not exist") } });
    await expect(bridge.copyFile("/missing", "/d")).rejects.toEqual(new HostError("fs_copy_file", "Source file does not exist"));
  });

  it("rejects every wrapper in a plain browser without reaching a host", async () => {
    vi.stubGlobal("window", {});
    for (const [, run] of cases) {
      await expect(run()).rejects.toBeInstanceOf(TypeError);
    }
    expect(calls).toHaveLength(0);
  });
});

describe("basename", () => {
  it.each([
    ["C:\\Users\\a\\board.emn", "board.emn"],
    ["/home/a/board.emn", "board.emn"],
    ["C:\\work/boards\\x/y.brevix", "y.brevix"],
    ["/mixed\\last", "last"],
    ["board.emn", "board.emn"],
    ["", ""],
    ["/home/a/", ""],
    ["C:\\boards\\", ""],
  ])("of %j is %j", (path, expected) => {
    expect(basename(path)).toBe(expected);
  });
});
