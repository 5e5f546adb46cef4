// Members compressed with the Unix `compress` tool (a ".Z" suffix), which layout tools may write
// inside an ODB++ job. The stream is LZW with codes of 9 bits growing to the header's maximum,
// written least significant bit first in groups of eight codes; a change of code width, or a
// table reset, skips the rest of the current group.

const MAGIC_0 = 0x1f;
const MAGIC_1 = 0x9d;
const BLOCK_MODE = 0x80;
const BITS_MASK = 0x1f;
const INIT_BITS = 9;
const CLEAR = 256;

export function isLzwCompressed(bytes: Uint8Array): boolean {
  return bytes.length >= 3 && bytes[0] === MAGIC_0 && bytes[1] === MAGIC_1;
}

/** The bytes of one `compress` stream; throws on a stream that is not one or is damaged. */
export function uncompressLzw(
  input: Uint8Array,
  maxOutputBytes = Number.MAX_SAFE_INTEGER,
  tooLarge: Error = new Error("Compressed (.Z) member is too large once expanded"),
): Uint8Array {
  if (!isLzwCompressed(input)) throw new Error("Not a compressed (.Z) stream");
  const maxBits = input[2] & BITS_MASK;
  const blockMode = (input[2] & BLOCK_MODE) !== 0;
  if (maxBits < INIT_BITS || maxBits > 16) throw new Error(`Compressed (.Z) stream uses ${maxBits}-bit codes`);
  const maxMaxCode = 1 << maxBits;
  const prefix = new Uint16Array(maxMaxCode);
  const suffix = new Uint8Array(maxMaxCode);
  for (let i = 0; i < 256; i++) suffix[i] = i;
  const stack = new Uint8Array(maxMaxCode);

  let out = new Uint8Array(Math.min(maxOutputBytes, Math.max(1024, input.length * 3)));
  let outLen = 0;
  const push = (from: number) => {
    const n = maxMaxCode - from;
    if (outLen + n > maxOutputBytes) throw tooLarge;
    if (outLen + n > out.length) {
      const grown = new Uint8Array(Math.min(maxOutputBytes, Math.max(out.length * 2, outLen + n)));
      grown.set(out.subarray(0, outLen));
      out = grown;
    }
    out.set(stack.subarray(from), outLen);
    outLen += n;
  };

  const totalBits = input.length * 8;
  let bits = INIT_BITS;
  let maxCode = (1 << bits) - 1;
  let freeEnt = blockMode ? 257 : 256;
  let groupStart = 3 * 8;
  let pos = groupStart;
  let oldCode = -1;
  let finChar = 0;
  // Skips to the end of the current group of eight codes; the next group starts there.
  const endGroup = () => {
    const group = bits * 8;
    const used = pos - groupStart;
    pos = groupStart + Math.ceil(used / group) * group;
    groupStart = pos;
  };

  while (pos + bits <= totalBits) {
    if (freeEnt > maxCode) {
      endGroup();
      bits++;
      maxCode = bits === maxBits ? maxMaxCode : (1 << bits) - 1;
      continue;
    }
    let code = 0;
    for (let got = 0; got < bits; ) {
      const byte = input[pos >> 3];
      const shift = pos & 7;
      const take = Math.min(8 - shift, bits - got);
      code |= ((byte >> shift) & ((1 << take) - 1)) << got;
      got += take;
      pos += take;
    }
    if (oldCode === -1) {
      if (code >= 256) throw new Error("Compressed (.Z) stream is damaged");
      finChar = oldCode = code;
      stack[maxMaxCode - 1] = code;
      push(maxMaxCode - 1);
      continue;
    }
    if (code === CLEAR && blockMode) {
      freeEnt = 256;
      endGroup();
      bits = INIT_BITS;
      maxCode = (1 << bits) - 1;
      continue;
    }
    const inCode = code;
    let sp = maxMaxCode;
    if (code >= freeEnt) {
      if (code > freeEnt) throw new Error("Compressed (.Z) stream is damaged");
      stack[--sp] = finChar;
      code = oldCode;
    }
    while (code >= 256) {
      stack[--sp] = suffix[code];
      code = prefix[code];
    }
    finChar = suffix[code];
    stack[--sp] = finChar;
    push(sp);
    if (freeEnt < maxMaxCode) {
      prefix[freeEnt] = oldCode;
      suffix[freeEnt] = finChar;
      freeEnt++;
    }
    oldCode = inCode;
  }
  return out.slice(0, outLen);
}
