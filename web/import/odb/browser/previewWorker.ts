// The ODB++ preview worker: parses one archive per request off the page's thread.
import { parseOdbPreview } from "./preview";
import { handlePreviewMessage, unixNow, type OdbPreviewWorkerReady, type OdbPreviewWorkerReply } from "./workerProtocol";

const scope = self as unknown as {
  addEventListener(type: "message", listener: (e: MessageEvent) => void): void;
  postMessage(message: OdbPreviewWorkerReply | OdbPreviewWorkerReady, transfer?: Transferable[]): void;
};

scope.addEventListener("message", (event: MessageEvent) => {
  void handlePreviewMessage(event.data, (reply, transfer) => scope.postMessage(reply, transfer ?? []), parseOdbPreview);
});
scope.postMessage({ type: "ODB_PREVIEW_READY", at: unixNow() });
