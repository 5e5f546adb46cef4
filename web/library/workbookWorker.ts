// The workbook import's reader: reads one workbook per message off the page's thread, which a
// sheet of a million rows held for most of a minute. Bundled by scripts/build-workers.mjs.
import { readWorkbookBytes } from "./workbook";
import type { WorkbookReply } from "./workbookImport";

const scope = self as unknown as {
  addEventListener(type: "message", listener: (e: MessageEvent<ArrayBuffer>) => void): void;
  postMessage(message: WorkbookReply): void;
};

scope.addEventListener("message", (event) => {
  readWorkbookBytes(new Uint8Array(event.data)).then(
    (read) => scope.postMessage({ ok: true, read }),
    (error: unknown) => scope.postMessage({ ok: false, error: error instanceof Error ? error.message : String(error) }),
  );
});
