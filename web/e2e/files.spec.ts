import { existsSync, readFileSync } from "node:fs";
import path from "node:path";

import { expect, test } from "./fixtures";

test("a page writes a file, reads it back as text and bytes, and deletes it", async ({ page, host }) => {
  await page.goto(host.url + "/");
  const file = path.join(host.home, "projects", "board one.brevix");
  const result = await page.evaluate(async (file) => {
    const ipc = window.__TOBRISK_IPC__!;
    const written = await ipc.invoke("fs_write_text_file", { path: file, content: '{"name":"板"}\n' });
    const exists = await ipc.invoke("fs_path_exists", { path: file });
    const text = await ipc.invoke("fs_read_text_file", { path: file });
    const bytes = await ipc.invoke("fs_read_binary_file", { path: file });
    return { written, exists, text, bytes };
  }, file);
  expect(result).toEqual({
    written: null,
    exists: true,
    text: '{"name":"板"}\n',
    bytes: Array.from(Buffer.from('{"name":"板"}\n', "utf8")),
  });
  expect(readFileSync(file, "utf8")).toBe('{"name":"板"}\n');

  const after = await page.evaluate(async (file) => {
    const ipc = window.__TOBRISK_IPC__!;
    const deleted = await ipc.invoke("fs_delete_file", { path: file });
    const again = await ipc.invoke("fs_delete_file", { path: file }).catch((e: unknown) => e);
    const exists = await ipc.invoke("fs_path_exists", { path: file });
    return { deleted, again, exists };
  }, file);
  expect(after).toEqual({ deleted: null, again: "File does not exist", exists: false });
  expect(existsSync(file)).toBe(false);
});

test("a save dialog shows its title and proposed name and answers the scripted path", async ({ page, host }) => {
  await page.goto(host.url + "/");
  const chosen = path.join(host.home, "preview.png");
  await host.answerNextDialog(chosen);
  const answers = await page.evaluate(async () => {
    const ipc = window.__TOBRISK_IPC__!;
    const first = await ipc.invoke("fs_pick_png_save_path", { defaultFileName: "board", initialDir: null });
    const cancelled = await ipc.invoke("fs_pick_png_save_path", { defaultFileName: "", initialDir: null });
    return { first, cancelled };
  });
  expect(answers).toEqual({ first: chosen, cancelled: null });
  const dialogs = await host.dialogs();
  expect(dialogs.map((d) => [d.kind, d.title, d.filterName, d.defaultFileName])).toEqual([
    ["save", "Save Preview Image", "PNG Image", "board.png"],
    ["save", "Save Preview Image", "PNG Image", "pcb-preview.png"],
  ]);
});

test("opening a link or a file reaches the launcher as one address", async ({ page, host }) => {
  await page.goto(host.url + "/");
  const replies = await page.evaluate(async (home) => {
    const ipc = window.__TOBRISK_IPC__!;
    const link = await ipc.invoke("fs_open_path", { path: "  https://example.com/release  " });
    const folder = await ipc.invoke("fs_open_folder", { path: home });
    const capitals = await ipc.invoke("fs_open_path", { path: "HTTPS://example.com" }).catch((e: unknown) => e);
    return { link, folder, capitals };
  }, host.home);
  expect(replies).toEqual({ link: null, folder: null, capitals: "Path does not exist" });
  expect(await host.launched()).toEqual(["https://example.com/release", "file://" + host.home]);
});
