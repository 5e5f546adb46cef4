// The copper layers of a map measured side by side in a few workers (one classic script,
// bundled by scripts/build-workers.mjs), each layer apart from the others once the archive is
// read. Where no worker starts (Node, a page without workers) or one fails, a layer is measured
// on this thread instead, with the same result.
import type { ArchiveEntry } from "@/import/archive";

import { isPastBudget, measureLayerJob, type LayerJob, type LayerOutcome } from "./layerMeasure";
import type { OdbLayerSet } from "./odbFeatures";

/** Where the export serves the bundled worker, from the site's root. */
export const LAYER_MAP_WORKER_PATH = "/workers/layer-map-worker.js";

export interface LayerWorkerRequest {
  id: number;
  job: LayerJob;
}

export type LayerWorkerReply = { id: number; ok: true; measure: LayerOutcome } | { id: number; ok: false; error: string };

/** Measures the request's layer and posts the answer, handing the mask over rather than copying it. */
export function answerLayerRequest(request: LayerWorkerRequest, post: (reply: LayerWorkerReply, transfer: Transferable[]) => void): void {
  try {
    const measure = measureLayerJob(request.job);
    post({ id: request.id, ok: true, measure }, measure && !isPastBudget(measure) ? [measure.mask.buffer] : []);
  } catch (error) {
    post({ id: request.id, ok: false, error: error instanceof Error ? error.message : String(error) }, []);
  }
}

export type LayerWorkerFactory = () => Worker | null;

function defaultWorker(): Worker | null {
  return typeof Worker === "undefined" ? null : new Worker(LAYER_MAP_WORKER_PATH);
}

/**
 * Workers for `jobs` layers: at most one per core but the page's own, and at most eight; of
 * those, as few as end in the same number of rounds. Each worker's first layer runs before the
 * engine has compiled the reader and costs about two later ones, so a worker that saves no
 * round only costs.
 */
export function poolSize(jobs: number, cores = typeof navigator !== "undefined" && navigator.hardwareConcurrency > 0 ? navigator.hardwareConcurrency : 2): number {
  const most = Math.max(1, Math.min(cores - 1, 8));
  const rounds = Math.ceil(Math.max(jobs, 1) / most);
  return Math.max(1, Math.ceil(jobs / rounds));
}

/** An entry with bytes of its own: a tgz member is a view into the whole inflated archive, which a message would copy whole. */
const ownEntry = (e: ArchiveEntry): ArchiveEntry => ({ path: e.path, data: e.data.slice() });

function ownSet(set: OdbLayerSet): OdbLayerSet {
  return {
    ...set,
    layers: new Map([...set.layers].map(([name, entries]) => [name, entries.map(ownEntry)])),
    symbols: new Map([...set.symbols].map(([name, entry]) => [name, ownEntry(entry)])),
  };
}

/**
 * Each job's measure, in the jobs' order, as a promise per job so the caller takes each as it
 * ends; the workers are gone once every job is answered.
 */
export function measureLayers(
  jobs: readonly LayerJob[],
  createWorker: LayerWorkerFactory = defaultWorker,
  size = poolSize(jobs.length),
): Promise<LayerOutcome>[] {
  const answers = jobs.map(() => {
    let settle!: { resolve: (m: LayerOutcome) => void; reject: (e: unknown) => void };
    const promise = new Promise<LayerOutcome>((resolve, reject) => (settle = { resolve, reject }));
    return { promise, ...settle };
  });
  const here = (i: number) => {
    try {
      answers[i].resolve(measureLayerJob(jobs[i]));
    } catch (error) {
      answers[i].reject(error);
    }
  };
  const workers: Worker[] = [];
  if (jobs.length > 1) {
    while (workers.length < Math.min(size, jobs.length)) {
      let worker: Worker | null = null;
      try {
        worker = createWorker();
      } catch {
        worker = null;
      }
      if (!worker) break;
      workers.push(worker);
    }
  }
  if (workers.length === 0) {
    // One layer after another, each on a turn of its own, so the caller takes each as it ends.
    const run = async () => {
      for (let i = 0; i < jobs.length; i++) {
        await Promise.resolve();
        here(i);
      }
    };
    void run();
    return answers.map((a) => a.promise);
  }
  let next = 0;
  let left = jobs.length;
  const finish = (i: number) => {
    if (--left === 0) for (const w of workers) w.terminate();
    return i;
  };
  /** Posts the next job to the worker; answers its index, or -1 when none is left. */
  const feed = (worker: Worker) => {
    if (next >= jobs.length) return -1;
    const i = next++;
    const job = { ...jobs[i], set: ownSet(jobs[i].set) };
    const transfer = [...job.set.layers.values()].flat().map((e) => e.data.buffer as ArrayBuffer);
    worker.postMessage({ id: i, job } satisfies LayerWorkerRequest, transfer);
    return i;
  };
  const fallBack = (worker: Worker, i: number) => {
    // A worker that fails is given no more: its job runs here, and the rest on the others.
    worker.terminate();
    workers.splice(workers.indexOf(worker), 1);
    here(finish(i));
    if (workers.length === 0) while (next < jobs.length) here(finish(next++));
  };
  for (const worker of workers) {
    let current = -1;
    worker.onmessage = (e: MessageEvent<LayerWorkerReply>) => {
      const reply = e.data;
      current = -1;
      if (!reply.ok) return fallBack(worker, reply.id);
      answers[finish(reply.id)].resolve(reply.measure);
      current = feed(worker);
    };
    worker.onerror = (e) => {
      e.preventDefault();
      if (current >= 0) fallBack(worker, current);
      current = -1;
    };
    current = feed(worker);
  }
  return answers.map((a) => a.promise);
}
