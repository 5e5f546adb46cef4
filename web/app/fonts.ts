import type { CSSProperties } from "react";
import localFont from "next/font/local";

// Self-hosted from npm packages: nothing is fetched from a font service at build or run time.
//
// Inter comes as one file per script, each declared with its Unicode range, so a page downloads
// only the scripts its text uses and Greek (θJA), Cyrillic and symbols such as Ω are drawn with
// Inter rather than a fallback face. Latin is preloaded and carries the metric-adjusted Arial
// fallback. The font loader takes literal options only, hence one call written out per file.

const interLatin = localFont({
  src: "../node_modules/@fontsource-variable/inter/files/inter-latin-wght-normal.woff2",
  weight: "100 900",
  style: "normal",
  display: "swap",
  fallback: ["Arial"],
  declarations: [{ prop: "unicode-range", value: "U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329,U+2000-206F,U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD" }],
});

const interLatinExt = localFont({
  src: "../node_modules/@fontsource-variable/inter/files/inter-latin-ext-wght-normal.woff2",
  weight: "100 900",
  style: "normal",
  display: "swap",
  preload: false,
  adjustFontFallback: false,
  declarations: [{ prop: "unicode-range", value: "U+0100-02BA,U+02BD-02C5,U+02C7-02CC,U+02CE-02D7,U+02DD-02FF,U+0304,U+0308,U+0329,U+1D00-1DBF,U+1E00-1E9F,U+1EF2-1EFF,U+2020,U+20A0-20AB,U+20AD-20C4,U+2113,U+2C60-2C7F,U+A720-A7FF" }],
});

const interGreek = localFont({
  src: "../node_modules/@fontsource-variable/inter/files/inter-greek-wght-normal.woff2",
  weight: "100 900",
  style: "normal",
  display: "swap",
  preload: false,
  adjustFontFallback: false,
  declarations: [{ prop: "unicode-range", value: "U+0370-0377,U+037A-037F,U+0384-038A,U+038C,U+038E-03A1,U+03A3-03FF" }],
});

const interGreekExt = localFont({
  src: "../node_modules/@fontsource-variable/inter/files/inter-greek-ext-wght-normal.woff2",
  weight: "100 900",
  style: "normal",
  display: "swap",
  preload: false,
  adjustFontFallback: false,
  declarations: [{ prop: "unicode-range", value: "U+1F00-1FFF" }],
});

const interCyrillic = localFont({
  src: "../node_modules/@fontsource-variable/inter/files/inter-cyrillic-wght-normal.woff2",
  weight: "100 900",
  style: "normal",
  display: "swap",
  preload: false,
  adjustFontFallback: false,
  declarations: [{ prop: "unicode-range", value: "U+0301,U+0400-045F,U+0490-0491,U+04B0-04B1,U+2116" }],
});

const interCyrillicExt = localFont({
  src: "../node_modules/@fontsource-variable/inter/files/inter-cyrillic-ext-wght-normal.woff2",
  weight: "100 900",
  style: "normal",
  display: "swap",
  preload: false,
  adjustFontFallback: false,
  declarations: [{ prop: "unicode-range", value: "U+0460-052F,U+1C80-1C8A,U+20B4,U+2DE0-2DFF,U+A640-A69F,U+FE2E-FE2F" }],
});

const interVietnamese = localFont({
  src: "../node_modules/@fontsource-variable/inter/files/inter-vietnamese-wght-normal.woff2",
  weight: "100 900",
  style: "normal",
  display: "swap",
  preload: false,
  adjustFontFallback: false,
  declarations: [{ prop: "unicode-range", value: "U+0102-0103,U+0110-0111,U+0128-0129,U+0168-0169,U+01A0-01A1,U+01AF-01B0,U+0300-0301,U+0303-0304,U+0308-0309,U+0323,U+0329,U+1EA0-1EF9,U+20AB" }],
});

// Geist and Geist Mono are whole variable fonts (Latin, Latin Extended, Cyrillic, Vietnamese and
// symbols in one file each); Greek in the help pages falls through to Inter's Greek file.
// Only the help pages set them, so they are not preloaded: Home's first paint waits for no
// download it does not draw with.
const geist = localFont({
  src: "../node_modules/geist/dist/fonts/geist-sans/Geist-Variable.woff2",
  weight: "100 900",
  style: "normal",
  display: "swap",
  preload: false,
  fallback: ["Arial"],
});

const geistMono = localFont({
  src: "../node_modules/geist/dist/fonts/geist-mono/GeistMono-Variable.woff2",
  weight: "100 900",
  style: "normal",
  display: "swap",
  preload: false,
  fallback: ["Arial"],
});

const INTER_SCRIPTS = [interLatinExt, interGreek, interGreekExt, interCyrillic, interCyrillicExt, interVietnamese];

/** A family stack with the further faces placed after its own face and before its fallbacks. */
export function withFacesBeforeFallback(stack: string, faces: readonly string[]): string {
  const cut = stack.indexOf(",");
  const own = cut < 0 ? stack : stack.slice(0, cut);
  const rest = cut < 0 ? "" : stack.slice(cut);
  return [own, ...faces].join(", ") + rest;
}

const interFaces = INTER_SCRIPTS.map((f) => f.style.fontFamily);

/** The three font variables, set on the root element. */
export const FONT_VARIABLES = {
  "--font-sans": withFacesBeforeFallback(interLatin.style.fontFamily, interFaces),
  "--font-geist": withFacesBeforeFallback(geist.style.fontFamily, [interGreek.style.fontFamily, interGreekExt.style.fontFamily]),
  "--font-geist-mono": geistMono.style.fontFamily,
} as CSSProperties;
