// The map's pixel table, "layer,x_index,y_index,x_mm,y_mm,value", one line per image cell that
// holds material, written as bytes. A ten-layer board gives well over half a million lines: a
// string per line, joined and then encoded, cost more than the rest of the table's work.
import { encodeText } from "@/import/archive";

const PIXEL_TABLE_HEADER = "layer,x_index,y_index,x_mm,y_mm,value";

export class PixelTable {
  private out = new Uint8Array(1 << 20);
  private length = 0;
  /** Per column its index and x text, per row its index and y text, each with its separators. */
  private readonly columnTexts: Uint8Array[];
  private readonly rowTexts: Uint8Array[];
  private readonly xTexts: Uint8Array[];
  private readonly yTexts: Uint8Array[];

  /** `xTexts` and `yTexts`: each column's and each row's centre as the table writes it. */
  constructor(xTexts: readonly string[], yTexts: readonly string[]) {
    this.columnTexts = xTexts.map((_, c) => encodeText(`,${c},`));
    this.rowTexts = yTexts.map((_, r) => encodeText(`${r},`));
    this.xTexts = xTexts.map((x) => encodeText(`${x},`));
    this.yTexts = yTexts.map((y) => encodeText(`${y},1`));
    this.put(encodeText(PIXEL_TABLE_HEADER));
  }

  /** The lines of one layer: `name` is the layer's CSV field, `mask` its cells row by row. */
  addLayer(name: string, mask: Uint8Array): void {
    const field = encodeText(`\n${name}`);
    const { columnTexts, rowTexts, xTexts, yTexts } = this;
    const columns = columnTexts.length;
    for (let r = 0; r < rowTexts.length; r++) {
      const rowText = rowTexts[r];
      const yText = yTexts[r];
      for (let c = 0, at = r * columns; c < columns; c++) {
        if (!mask[at + c]) continue;
        this.put(field);
        this.put(columnTexts[c]);
        this.put(rowText);
        this.put(xTexts[c]);
        this.put(yText);
      }
    }
  }

  bytes(): Uint8Array {
    return this.out.subarray(0, this.length);
  }

  private put(piece: Uint8Array): void {
    const n = piece.length;
    if (this.length + n > this.out.length) {
      const grown = new Uint8Array(Math.max(this.out.length * 2, this.length + n));
      grown.set(this.out.subarray(0, this.length));
      this.out = grown;
    }
    // The pieces are a few bytes long: a loop costs less than a call of set.
    const out = this.out;
    for (let i = 0, at = this.length; i < n; i++) out[at + i] = piece[i];
    this.length += n;
  }
}
