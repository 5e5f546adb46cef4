// DOM matchers for the component tests that run under jsdom (`// @vitest-environment jsdom`).
import "@testing-library/jest-dom/vitest";
import { beforeAll } from "vitest";

// A component test draws a page's frame without the root layout: it gets the same parts the root
// hands in. Loaded before the first test, after the test file's own module mocks are in place.
beforeAll(async () => {
  if (typeof document === "undefined") return;
  const [{ setStandaloneFrameParts }, { FRAME_PARTS }] = await Promise.all([import("@/shell/frameParts"), import("@/app/frameParts")]);
  setStandaloneFrameParts(FRAME_PARTS);
});
