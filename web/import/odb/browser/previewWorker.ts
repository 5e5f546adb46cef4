// The ODB++ preview worker: parses one archive per request off the page's thread.
import { parseOdbPreview } from "./preview";
import { handlePreviewMessage, type OdbPreviewWorkerReply } from "./workerProtocol";

const scope = self as unknown as {
  addEventListener(type: "message", listener: (e: MessageEvent) => void): void;
  postMessage(message: OdbPreviewWorkerReply): void;
};

scope.addEventListener("message", (event: MessageEvent) => {
  void handlePreviewMessage(event.data, (reply) => scope.postMessage(reply), parseOdbPreview);
});
