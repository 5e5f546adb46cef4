"use client";
import { ThemeProvider as NextThemesProvider, type ThemeProviderProps } from "next-themes";

/** Hands every setting unchanged to next-themes, whose themes are "light" and "dark". */
export function ThemeProvider({ children, ...settings }: ThemeProviderProps) {
  return <NextThemesProvider {...settings}>{children}</NextThemesProvider>;
}
