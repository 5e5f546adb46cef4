import type { Metadata, Viewport } from "next";
import type { ReactNode } from "react";

import { AnalyticsTag } from "@/shell/AnalyticsTag";
import { DesktopContextMenuDisabler } from "@/shell/DesktopContextMenuDisabler";
import { EDITION } from "@/shell/edition";
import { ThemeProvider } from "@/shell/ThemeProvider";
import { THEME_SETTINGS } from "@/shell/themeSettings";
import { Toaster } from "@/shell/Toaster";
import { TooltipProvider } from "@/shell/TooltipProvider";
import { WebProcessNotice } from "@/shell/WebProcessNotice";

import { CutShortImportNotice } from "@/library/CutShortImportNotice";

import { FONT_VARIABLES } from "./fonts";
import { AppFrameParts } from "./frameParts";
import "./globals.css";

// The icon link comes from app/favicon.ico, with its build-hashed name as query.
export const metadata: Metadata = {
  title: EDITION.productName,
  description: EDITION.copy.metaDescription,
};

export const viewport: Viewport = { width: "device-width", initialScale: 1 };

export default function RootLayout({ children }: { children: ReactNode }) {
  return (
    // The theme script sets the root's class before the page starts, hence no hydration warning.
    <html
      lang={EDITION.htmlLang}
      className="font-sans"
      style={FONT_VARIABLES}
      suppressHydrationWarning
    >
      <body className="antialiased">
        <ThemeProvider {...THEME_SETTINGS}>
          <TooltipProvider>
            <DesktopContextMenuDisabler />
            <WebProcessNotice />
            <CutShortImportNotice />
            <AnalyticsTag />
            <AppFrameParts>{children}</AppFrameParts>
            <Toaster />
          </TooltipProvider>
        </ThemeProvider>
      </body>
    </html>
  );
}
