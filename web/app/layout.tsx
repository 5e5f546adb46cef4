import type { Metadata, Viewport } from "next";
import type { ReactNode } from "react";

import { geist, geistMono, inter } from "./fonts";
import "./globals.css";

export const metadata: Metadata = {
  title: "Tobrisk",
  description: "PCB thermal analysis preparation tool",
};

export const viewport: Viewport = { width: "device-width", initialScale: 1 };

export default function RootLayout({ children }: { children: ReactNode }) {
  return (
    <html
      lang="zh-CN"
      className={`font-sans dark ${inter.variable} ${geist.variable} ${geistMono.variable}`}
      suppressHydrationWarning
    >
      <body className="antialiased">{children}</body>
    </html>
  );
}
