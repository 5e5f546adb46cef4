"use client";
// No third-party script runs in these pages: they can call every native command. A page view is
// reported once per document load through the native side's page-view report, which is called
// from reportPageView once the HTTP client exists.
import { useEffect } from "react";

/** The one place a document load is reported as a page view. Does nothing yet. */
export function reportPageView(_path: string): void {}

export function AnalyticsTag() {
  useEffect(() => {
    reportPageView(window.location.pathname);
  }, []);
  return null;
}
