import type { NextConfig } from "next";

const nextConfig: NextConfig = {
  output: "export",
  trailingSlash: false,
  images: { unoptimized: true },
  // The pages are served by the desktop host from files embedded in the executable.
  poweredByHeader: false,
  // Several builds may run side by side (tests); each can name its own output folder.
  distDir: process.env.TOBRISK_NEXT_DIST_DIR || ".next",
};

export default nextConfig;
