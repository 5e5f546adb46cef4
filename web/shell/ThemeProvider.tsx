"use client";
import { ThemeProvider as NextThemesProvider, type ThemeProviderProps } from "next-themes";

/** Hands every setting unchanged to next-themes, whose themes are "light" and "dark". */
export function ThemeProvider({ children, ...settings }: ThemeProviderProps) {
  return <NextThemesProvider {...settings}>{children}</NextThemesProvider>;
}

/** The application's theme settings: dark unless the user chose light, kept in local storage. */
export const THEME_SETTINGS = {
  attribute: "class",
  defaultTheme: "dark",
  enableSystem: false,
  storageKey: "tobrisk-theme",
} as const satisfies Omit<ThemeProviderProps, "children">;
