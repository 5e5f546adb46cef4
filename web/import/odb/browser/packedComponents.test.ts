import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { odbArchive } from "../__fixtures__/archive";
import { syntheticOdbJob } from "../bench/syntheticJob";
import type { OdbPreviewComponent, OdbPreviewResult } from "../domain/diagnostics";
import { requestOdbPreview, type PreviewWorkerLike } from "../flow/requestPreview";
import { packComponents, unpackComponents } from "./packedComponents";
import { parseOdbPreview } from "./preview";
import { handlePreviewMessage } from "./workerProtocol";
import { fixturePath } from "../../../testing/fixtures";

const fixtures = fixturePath();

/** The worker entry behind a real message boundary: every reply is cloned with its transfer list. */
class ClonedWorker extends EventTarget implements PreviewWorkerLike {
  handedOver: number[] = [];
  postMessage(message: unknown): void {
    void handlePreviewMessage(
      message,
      (reply, transfer = []) => {
        this.handedOver.push(...transfer.map((b) => (b as ArrayBuffer).byteLength));
        const data = structuredClone(reply, { transfer });
        setTimeout(() => this.dispatchEvent(new MessageEvent("message", { data })), 0);
      },
      parseOdbPreview,
    );
  }
}

const component = (extra: Partial<OdbPreviewComponent> = {}): OdbPreviewComponent => ({
  packageType: "SOIC8", partNumber: "PN-1", refDes: "U1", x: 1.5, y: -2, rotation: 90, side: "TOP",
  footprint: null, geometry: null, active: true, visible: true, ...extra,
});

/** Each component's outline as the index of its first holder: which components share one. */
const sharing = (cs: OdbPreviewComponent[]) => cs.map((c) => (c.geometry ? cs.findIndex((d) => d.geometry === c.geometry) : -1));

describe("the preview's components in columns", () => {
  it.each([
    ["the synthetic 2,000-component job", async () => odbArchive(syntheticOdbJob({ components: 2000 }))],
    ["the Altium fixture", async () => new File([readFileSync(path.join(fixtures, "odb", "altium-praxis.tgz"))], "altium-praxis.tgz")],
  ])("reach the page from the worker exactly as the worker built them: %s", async (_name, archive) => {
    const file = await archive();
    const expected = await parseOdbPreview(file, { rotationMode: "auto" });
    const worker = new ClonedWorker();
    const got: OdbPreviewResult = await requestOdbPreview(worker, file, "auto", () => {});
    expect(got).toStrictEqual(expected);
    expect(Object.keys(got)).toEqual(Object.keys(expected));
    expect(sharing(got.components)).toEqual(sharing(expected.components));
    // The columns are handed over, not copied.
    expect(worker.handedOver.reduce((a, b) => a + b, 0)).toBeGreaterThan(expected.components.length * 48);
  });

  it("carry every optional field and edge value as it was", () => {
    const arc = [[{ x: 0, y: 0, id: 1 }, { x: 1, y: 0, angle: 360, arcCenterX: 0.5, arcCenterY: 0, largeArc: false }, { x: -0, y: NaN, largeArc: true }]];
    const cs = [
      component(),
      component({ side: "BOTTOM", height: 0, sizeX: -0, sizeY: 1e-300, shapeHint: "circle", description: "", footprint: "", geometry: arc }),
      component({ refDes: "", partNumber: "", packageType: "", rotation: -0, x: Number.MAX_VALUE, shapeHint: "rect", geometry: arc }),
      component({ footprint: "SO-8", description: "Op amp", geometry: [] }),
    ];
    const back = unpackComponents(structuredClone(packComponents(cs)!.packed));
    expect(back).toStrictEqual(cs);
    expect(Object.is(back[1].sizeX, -0) && Object.is(back[2].rotation, -0) && Object.is(back[1].geometry![0][2].x, -0)).toBe(true);
    expect(back[2].geometry).toBe(back[1].geometry);
    // Each distinct text crosses once.
    expect(new Set(packComponents(cs)!.packed.strings).size).toBe(packComponents(cs)!.packed.strings.length);
  });

  it.each([
    ["a field the columns do not know", component({ pinCount: 8 } as Partial<OdbPreviewComponent>)],
    ["an optional field present as undefined", component({ height: undefined })],
    ["a number given as text", component({ x: "1" as unknown as number })],
    ["an unknown side", component({ side: "INNER" as "TOP" })],
    ["an outline point with a field of its own", component({ geometry: [[{ x: 0, y: 0, kind: "arc" } as never]] })],
    ["an outline point without coordinates", component({ geometry: [[{ x: 0 } as never]] })],
  ])("leave components as they are when one has %s", (_name, odd) => {
    expect(packComponents([component(), odd])).toBeNull();
  });

  it("refuse columns that do not fit instead of guessing", () => {
    const { packed } = packComponents([component({ geometry: [[{ x: 0, y: 0 }]] })])!;
    expect(() => unpackComponents({ ...packed, count: 2 })).toThrow("could not be read");
    expect(() => unpackComponents({ ...packed, outline: Int32Array.of(3) })).toThrow("could not be read");
    expect(() => unpackComponents({ ...packed, texts: Int32Array.of(0, packed.strings.length, 0, 0) })).toThrow("could not be read");
    expect(() => unpackComponents({ ...packed, texts: Int32Array.of(0, -1, 0, 0) })).toThrow("could not be read");
    expect(() => unpackComponents({ ...packed, refDes: [7 as unknown as string] })).toThrow("could not be read");
  });
});
