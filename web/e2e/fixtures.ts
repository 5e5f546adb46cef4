// Starts one test host per test: the real embedded pages and the real native library, against a
// fresh temporary profile folder, on a free port of 127.0.0.1.
import { test as base, expect, type Page } from "@playwright/test";
import { spawn, type ChildProcess } from "node:child_process";
import { copyFileSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { fixturePath } from "../testing/fixtures";

import { writeBoardPair, type BoardSpec } from "./boardPair";

export const TESTHOST =
  process.env.TOBRISK_TESTHOST ?? path.resolve(import.meta.dirname, "../../build/tobrisk-testhost");
export const FIXTURES = fixturePath();

export interface TestHost {
  url: string;
  home: string;
  /** Calls a command exactly as a page would; resolves with the envelope. */
  invoke(cmd: string, args?: Record<string, unknown>): Promise<{ ok: boolean; value?: unknown; error?: unknown }>;
  /** The answer of the next file dialog: a path, or null for a cancelled dialog. */
  answerNextDialog(answer: string | null): Promise<void>;
  dialogs(): Promise<Array<Record<string, unknown>>>;
  launched(): Promise<string[]>;
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.unref();
    srv.on("error", reject);
    srv.listen(0, "127.0.0.1", () => {
      const address = srv.address();
      const port = typeof address === "object" && address ? address.port : 0;
      srv.close(() => resolve(port));
    });
  });
}

async function startHost(home: string): Promise<{ child: ChildProcess; url: string }> {
  const port = await freePort();
  const child = spawn(TESTHOST, ["--port", String(port), "--home", home], { stdio: ["ignore", "pipe", "pipe"] });
  const url = `http://127.0.0.1:${port}`;
  await new Promise<void>((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error(`test host did not start: ${out}`)), 10_000);
    child.stdout!.on("data", (d: Buffer) => {
      out += d.toString();
      if (out.includes("listening")) {
        clearTimeout(timer);
        resolve();
      }
    });
    child.stderr!.on("data", (d: Buffer) => (out += d.toString()));
    child.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`test host exited with ${code}: ${out}`));
    });
  });
  return { child, url };
}

export const test = base.extend<{ host: TestHost }>({
  host: async ({}, use) => {
    const home = mkdtempSync(path.join(tmpdir(), "tobrisk-e2e-"));
    const { child, url } = await startHost(home);
    const post = async (p: string, body: unknown) => {
      const r = await fetch(url + p, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) });
      return r.json();
    };
    await use({
      url,
      home,
      invoke: (cmd, args = {}) => post("/__invoke", { cmd, args }),
      answerNextDialog: async (answer) => {
        await post("/__dialog", { answer });
      },
      dialogs: async () => (await fetch(url + "/__dialogs")).json(),
      launched: async () => (await fetch(url + "/__launched")).json(),
    });
    child.kill();
    rmSync(home, { recursive: true, force: true });
  },
});

/** Copies the IDF 3.0 sample pair into `folder` and imports it through File > Import IDF.... */
export async function importIdfSample(page: Page, host: TestHost, folder: string): Promise<void> {
  for (const name of ["idf3-sample.emn", "idf3-sample.emp"]) {
    copyFileSync(path.join(FIXTURES, "idf", name), path.join(folder, name));
  }
  await page.goto(host.url + "/");
  await host.answerNextDialog(path.join(folder, "idf3-sample.emn"));
  await page.getByRole("menuitem", { name: "File" }).click();
  await page.getByRole("menuitem", { name: "Import IDF..." }).click();
  await expect(page.getByRole("status")).toContainText("11 components");
}

export { expect };

/** Writes `board` as an IDF pair into `folder` and imports it on Home through File > Import IDF... */
export async function importBoardPair(page: Page, host: TestHost, folder: string, board: BoardSpec): Promise<void> {
  const emnPath = writeBoardPair(folder, board);
  await page.goto(host.url + "/");
  await host.answerNextDialog(emnPath);
  await page.getByRole("menuitem", { name: "File" }).click();
  await page.getByRole("menuitem", { name: "Import IDF..." }).click();
  await expect(page.getByRole("status")).toContainText(`${board.placements.length} components`);
}
