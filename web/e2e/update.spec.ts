import { expect, test } from "./fixtures";

test("the About dialog's check opens the update dialog, which asks the native check", async ({ page, host }) => {
  await page.goto(host.url + "/");
  await page.getByRole("menuitem", { name: "Help" }).click();
  await page.getByRole("menuitem", { name: "关于" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "检查更新" }).click();
  const dialog = page.getByRole("dialog");
  await expect(dialog).toContainText("当前版本 v1.1.0");
  // The test host serves no release manifest: the native check answers RELEASE_NOT_FOUND.
  await expect(dialog).toContainText("暂无可用的更新版本。");
  await expect(dialog.getByRole("button", { name: "前往下载" })).toHaveCount(0);
  await dialog.getByRole("button", { name: "重新检查" }).click();
  await expect(dialog).toContainText("暂无可用的更新版本。");
  await dialog.getByRole("button", { name: "关闭" }).click();
  await expect(page.getByRole("dialog")).toBeHidden();
});
