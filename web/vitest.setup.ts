// DOM matchers for the component tests that run under jsdom (`// @vitest-environment jsdom`).
import "@testing-library/jest-dom/vitest";
