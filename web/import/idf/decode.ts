// IDF files come from many tools; a stray byte that is not UTF-8 (say, a Latin-1 degree sign in a
// note) must not fail an import, so invalid sequences become U+FFFD. A leading byte-order mark is
// dropped.

const decoder = new TextDecoder("utf-8", { fatal: false });

export function decodeIdfText(bytes: Uint8Array): string {
  return decoder.decode(bytes);
}
