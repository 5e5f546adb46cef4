// The layer map's worker: measures one copper layer per message off the page's thread (see
// layerPool.ts). Bundled by scripts/build-workers.mjs.
import { answerLayerRequest, type LayerWorkerReply, type LayerWorkerRequest } from "./layerPool";

const scope = self as unknown as {
  addEventListener(type: "message", listener: (e: MessageEvent<LayerWorkerRequest>) => void): void;
  postMessage(message: LayerWorkerReply, transfer: Transferable[]): void;
};

scope.addEventListener("message", (event) => answerLayerRequest(event.data, (reply, transfer) => scope.postMessage(reply, transfer)));
