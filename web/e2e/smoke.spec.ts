import { expect, test } from "./fixtures";

test("the home page is served from the embedded files with the product title", async ({ page, host }) => {
  await page.goto(host.url + "/");
  await expect(page).toHaveTitle("Tobrisk");
  expect(await page.evaluate(() => document.documentElement.lang)).toBe("zh-CN");
  // The bridge global is present, so the page runs as it would in the desktop host.
  expect(await page.evaluate(() => typeof window.__TOBRISK_IPC__)).toBe("object");
});

test("an unknown route shows the home page and commands reach the native dispatcher", async ({ page, host }) => {
  const response = await page.goto(host.url + "/no-such-page");
  expect(response?.status()).toBe(200);
  await expect(page).toHaveTitle("Tobrisk");
  const reply = await page.evaluate(() => window.__TOBRISK_IPC__!.invoke("no_such_command", {}).catch((e) => e));
  expect(reply).toBe("Command no_such_command not found");
});
