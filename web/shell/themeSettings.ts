import type { ThemeProviderProps } from "next-themes";

// Kept out of the client module so the root layout, rendered at build time, reads the values
// themselves rather than a client reference.
/** The application's theme settings: dark unless the user chose light, kept in local storage. */
export const THEME_SETTINGS = {
  attribute: "class",
  defaultTheme: "dark",
  enableSystem: false,
  storageKey: "tobrisk-theme",
} as const satisfies Omit<ThemeProviderProps, "children">;
