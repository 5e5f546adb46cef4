import { createServer, type Server } from "node:net";
import { existsSync } from "node:fs";
import path from "node:path";

import { expect, test } from "./fixtures";

// A loopback HTTP proxy that records each request head and refuses every tunnel, so nothing
// leaves 127.0.0.1.
async function startRefusingProxy(): Promise<{ port: number; heads: string[]; server: Server }> {
  const heads: string[] = [];
  const server = createServer((socket) => {
    let head = "";
    socket.on("data", (d) => {
      head += d.toString("latin1");
      if (head.includes("\r\n\r\n")) {
        heads.push(head);
        socket.end("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      }
    });
    socket.on("error", () => {});
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  return { port: typeof address === "object" && address ? address.port : 0, heads, server };
}

test("the database folder can be moved, survives a reload and is reset to the data folder", async ({ page, host }) => {
  const dataFolder = path.join(host.home, ".tobrisk");
  const shared = path.join(host.home, "shared", "lib");
  await page.goto(host.url + "/settings");
  await expect(page.locator("#dbPath")).toHaveValue(dataFolder);
  await expect(page.getByText(`File name is fixed to tobrisk.db; leave empty to use default folder: ${dataFolder}`)).toBeVisible();

  await page.locator("#dbPath").fill(`  ${shared}/tobrisk.db `);
  await page.getByRole("button", { name: "Save", exact: true }).click();
  await expect(page.getByText("Database path updated successfully")).toBeVisible();
  await expect(page.locator("#dbPath")).toHaveValue(shared);

  await page.reload();
  await expect(page.locator("#dbPath")).toHaveValue(shared);
  const stored = await host.invoke("settings_get");
  expect((stored.value as { databasePath: string }).databasePath).toBe(shared);
  expect(existsSync(path.join(dataFolder, "settings.json"))).toBe(true);

  await page.getByRole("button", { name: "Reset to Default" }).click();
  await expect(page.getByText("Database path updated successfully")).toBeVisible();
  await expect(page.locator("#dbPath")).toHaveValue(dataFolder);
});

test("a proxy is validated, saved with every scheme offered, and tested through a loopback proxy", async ({ page, host }) => {
  const proxy = await startRefusingProxy();
  try {
    await page.goto(host.url + "/settings");
    await expect(page.locator("#dbPath")).toHaveValue(path.join(host.home, ".tobrisk"));
    await expect(page.locator("#proxyHost")).toBeDisabled();
    expect(await page.locator("#proxyScheme option").evaluateAll((o) => o.map((x) => (x as HTMLOptionElement).value)))
      .toEqual(["http", "https", "socks5", "socks5h"]);

    await page.locator("#proxyEnabled").check();
    await page.getByRole("button", { name: "Save Proxy" }).click();
    await expect(page.getByText("Save failed: Proxy host is required")).toBeVisible();

    await page.locator("#proxyHost").fill("127.0.0.1");
    await page.locator("#proxyPort").pressSequentially(`x${proxy.port}y`);
    await expect(page.locator("#proxyPort")).toHaveValue(String(proxy.port));
    await page.locator("#proxyUsername").fill("e2e-user");
    await page.locator("#proxyPassword").fill("e2e-pw:9");
    await page.getByRole("button", { name: "Save Proxy" }).click();
    await expect(page.getByText("Proxy settings saved")).toBeVisible();

    // A scheme other than HTTP keeps its kind through the form and a reload.
    await page.locator("#proxyScheme").selectOption("socks5h");
    await page.getByRole("button", { name: "Save Proxy" }).click();
    await expect(page.getByText("Proxy settings saved")).toBeVisible();
    await page.reload();
    await expect(page.locator("#proxyScheme")).toHaveValue("socks5h");
    await expect(page.locator("#proxyPassword")).toHaveAttribute("type", "password");
    await expect(page.locator("#proxyPassword")).toHaveValue("e2e-pw:9");
    await page.locator("#proxyScheme").selectOption("http");

    await page.getByRole("button", { name: "Test Connection" }).click();
    await expect(page.getByTestId("proxy-test-result")).toHaveText("Failed");
    expect(proxy.heads).toHaveLength(1);
    expect(proxy.heads[0]).toMatch(/^CONNECT [^ ]+:443 HTTP\/1\.1\r\n/);
    expect(proxy.heads[0]).toContain(`Proxy-Authorization: Basic ${Buffer.from("e2e-user:e2e-pw:9").toString("base64")}`);

    // The reply names the site and the proxy, never the credentials.
    const reply = await host.invoke("settings_test_proxy", {
      proxy: { enabled: true, scheme: "http", host: "127.0.0.1", port: proxy.port, username: "e2e-user", password: "e2e-pw:9" },
    });
    expect(reply.ok).toBe(false);
    expect(String(reply.error)).toMatch(/^Could not reach https:\/\/.+: /);
    expect(String(reply.error)).not.toContain("e2e-user");
    expect(String(reply.error)).not.toContain("e2e-pw");
  } finally {
    proxy.server.close();
  }
});
