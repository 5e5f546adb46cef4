import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createContext, runInContext } from "node:vm";
import { describe, expect, it } from "vitest";

import { encodeText, readArchive } from "@/import/archive";
import { writeArchive } from "@/import/archive/write";
import { createEmptyPcbProject } from "@/project/create";

import { createCoverageRaster, fineRasterFor } from "./coverageRaster";
import { layerJobSet, measureLayerJob, type LayerJob, type LayerMeasure } from "./layerMeasure";
import { answerLayerRequest, measureLayers, poolSize, type LayerWorkerReply, type LayerWorkerRequest } from "./layerPool";
import { exportMaterialMapFromCanonicalProject } from "./materialMap";
import { readOdbLayerSet } from "./odbFeatures";

const web = path.resolve(import.meta.dirname, "../..");

// Three copper layers (pads, a stroke, a pour with a hole, a user symbol; a negative plane with
// clearances) and a through drill, on a 40 x 30 mm board.
const FILES: Record<string, string> = {
  "job/matrix/matrix": [
    ["TOP", "SIGNAL", "POSITIVE", 1],
    ["GND", "POWER_GROUND", "NEGATIVE", 2],
    ["BOT", "SIGNAL", "POSITIVE", 3],
  ]
    .map(([name, type, polarity, row]) => `LAYER {\nROW=${row}\nCONTEXT=BOARD\nTYPE=${type}\nNAME=${name}\nPOLARITY=${polarity}\n}\n`)
    .concat("LAYER {\nROW=4\nCONTEXT=BOARD\nTYPE=DRILL\nNAME=DRILL\nSTART_NAME=TOP\nEND_NAME=BOT\n}\n")
    .join(""),
  "job/symbols/pad2/features": "UNITS=MM\n$0 r2000\n#\nP -1 0 0 P 0 0\nP 1 0 0 P 0 0\n",
  "job/steps/pcb/layers/top/features":
    "UNITS=MM\n$0 r1000\n$1 rect3000x1000\n$2 pad2\n#\nP 5 5 0 P 0 0\nP 10 5 1 P 0 1\nP 20 20 2 P 0 8 30\nL 2 25 30 25 0 P 0\nS P 0\nOB 25 2 I\nOS 38 2\nOS 38 12\nOS 25 12\nOE\nOB 30 5 H\nOS 32 5\nOS 32 8\nOS 30 8\nOE\nSE\n",
  "job/steps/pcb/layers/gnd/features": "UNITS=MM\n$0 r3000\n#\nP 10 10 0 P 0 0\nP 30 20 0 P 0 0\n",
  "job/steps/pcb/layers/bot/features": "UNITS=MM\n$0 s4000\n#\nP 15 15 0 P 0 0\nA 5 20 3 22 3 20 0 P 0 Y\n",
  "job/steps/pcb/layers/drill/features": "UNITS=MM\n$0 r800\n#\nP 10 10 0 P 0 0\nP 15 15 0 P 0 0\nP 5 5 0 P 0 0\n",
};

async function craftedArchive() {
  const bytes = await writeArchive(Object.entries(FILES).map(([p, text]) => ({ path: p, data: encodeText(text) })), "job.tgz");
  return { name: "job.tgz", arrayBuffer: async () => bytes.slice().buffer };
}

function craftedProject() {
  const project = createEmptyPcbProject();
  project.board.outlineLoops = [[{ id: 1, x: 0, y: 0 }, { id: 2, x: 40, y: 0 }, { id: 3, x: 40, y: 30 }, { id: 4, x: 0, y: 30 }]];
  project.board.stackup = {
    source: "matrix",
    warnings: [],
    layers: ["TOP", "GND", "BOT"].map((name, i) => ({ id: name, name, order: i, type: i === 1 ? "plane" : "signal" })),
  };
  return project;
}

async function craftedJobs(): Promise<LayerJob[]> {
  const set = await readOdbLayerSet(await craftedArchive());
  const fine = fineRasterFor(0, 0, 40, 30, 200_000);
  const coarse = createCoverageRaster(0, 0, 80, 60, 0.5, 0.5);
  const board = { coarse: new Uint8Array(80 * 60).fill(1), fine: new Uint8Array(fine.cells.length).fill(1), fineCount: fine.cells.length };
  const frame = ({ cells: _c, ...rest }: typeof fine) => rest;
  return ["top", "gnd", "bot"].map((layer) => ({ set: layerJobSet(set, layer), layer, coarse: frame(coarse), fine: frame(fine), board, tolerance: 0.01 }));
}

/** A worker in this process: each message crosses as it would between threads, and is answered on a later turn. */
class InProcessWorker {
  onmessage: ((e: MessageEvent<LayerWorkerReply>) => void) | null = null;
  onerror: ((e: ErrorEvent) => void) | null = null;
  answered = 0;
  terminated = false;
  constructor(private readonly fails = false) {}
  postMessage(message: LayerWorkerRequest, transfer: Transferable[]) {
    const request = structuredClone(message, { transfer });
    setTimeout(() => {
      if (this.fails) return this.onerror?.({ preventDefault: () => undefined } as ErrorEvent);
      this.answered++;
      answerLayerRequest(request, (reply, t) => this.onmessage?.({ data: structuredClone(reply, { transfer: t }) } as MessageEvent<LayerWorkerReply>));
    }, 0);
  }
  terminate() {
    this.terminated = true;
  }
}

/** The zip's members by name, as text for the tables and as bytes for the images. */
async function contents(blob: Blob): Promise<Map<string, string>> {
  const entries = await readArchive({ name: "map.zip", arrayBuffer: async () => (await blob.arrayBuffer()) as ArrayBuffer });
  return new Map(entries.map((e) => [e.path, e.path.endsWith(".csv") ? new TextDecoder().decode(e.data) : Buffer.from(e.data).toString("base64")]));
}

describe("layers measured in workers", () => {
  it.each([
    // layers, cores reported, workers: one core stays the page's, at most eight, and no worker more than the rounds need.
    [10, 8, 5],
    [7, 8, 7],
    [8, 8, 4],
    [10, 4, 3],
    [3, 2, 1],
    [20, 16, 7],
    [1, 8, 1],
    [0, 8, 1],
  ])("%i layers on %i cores take %i workers", (jobs, cores, workers) => {
    expect(poolSize(jobs, cores)).toBe(workers);
  });

  it("give the map this thread gives, in the stack-up's order, with failing workers left for this thread", async () => {
    const project = craftedProject();
    const odbFile = await craftedArchive();
    const here = await contents((await exportMaterialMapFromCanonicalProject({ project, odbFile })).blob);
    expect(here.get("layer_map.csv")).toMatch(/^layer,.*\nTOP,.*odb_geometry\nGND,.*odb_geometry\nBOT,.*odb_geometry$/s);

    const started: InProcessWorker[] = [];
    const start = (fails: (n: number) => boolean) => () => {
      const w = new InProcessWorker(fails(started.length));
      started.push(w);
      return w as unknown as Worker;
    };
    const cases: [string, () => Worker | null][] = [
      ["working workers", start(() => false)],
      ["a failing worker beside working ones", start((n) => n % 3 === 0)],
      ["only failing workers", start(() => true)],
      ["no worker", () => null],
      ["a factory that throws", () => {
        throw new Error("no workers here");
      }],
    ];
    for (const [label, createLayerWorker] of cases) {
      started.length = 0;
      const jobs = (await craftedJobs()).length;
      const inWorkers = measureLayers(await craftedJobs(), createLayerWorker, 3);
      const measures = await Promise.all(inWorkers);
      const direct = (await craftedJobs()).map(measureLayerJob);
      expect(measures, label).toEqual(direct);
      expect(measures).toHaveLength(jobs);
      expect(started.every((w) => w.terminated), label).toBe(true);
      const viaExport = await contents((await exportMaterialMapFromCanonicalProject({ project, odbFile, createLayerWorker })).blob);
      expect(viaExport, label).toEqual(here);
    }
    // The working pool did take the layers: three workers, one layer each.
    started.length = 0;
    await Promise.all(measureLayers(await craftedJobs(), start(() => false), 3));
    expect(started.map((w) => w.answered)).toEqual([1, 1, 1]);
  });

  it("are measured by the bundled worker, one classic script with nothing more to load", async () => {
    // @ts-expect-error: a plain build script, without types
    const { WORKERS, buildWorker } = await import("../../scripts/build-workers.mjs");
    const dir = mkdtempSync(path.join(tmpdir(), "tobrisk-layer-worker-"));
    try {
      const entry = WORKERS.find((w: { file: string }) => w.file === "layer-map-worker.js");
      const script = readFileSync(await buildWorker(entry, path.join(dir)), "utf8");
      expect(readdirSync(dir)).toEqual(["layer-map-worker.js"]);
      expect(script).not.toMatch(/\bimportScripts\s*\(|\bimport\s*\(/);
      const posted: LayerWorkerReply[] = [];
      let onMessage: ((e: { data: unknown }) => void) | undefined;
      const scope: Record<string, unknown> = {
        addEventListener: (type: string, listener: (e: { data: unknown }) => void) => {
          if (type === "message") onMessage = listener;
        },
        postMessage: (message: LayerWorkerReply) => posted.push(message),
      };
      for (const name of ["TextDecoder", "TextEncoder", "setTimeout", "console"]) scope[name] = (globalThis as Record<string, unknown>)[name];
      scope.self = scope;
      runInContext(script, createContext(scope));
      const jobs = await craftedJobs();
      jobs.forEach((job, id) => onMessage!({ data: { id, job } }));
      expect(posted.map((r) => r.ok && { ...(r.measure as LayerMeasure), mask: [...(r.measure as LayerMeasure).mask] })).toEqual(
        jobs.map((job) => {
          const m = measureLayerJob(job) as LayerMeasure;
          return { ...m, mask: [...m.mask] };
        }),
      );
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }, 60_000);
});
