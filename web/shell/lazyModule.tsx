"use client";
// Code that a page's menu actions run but its first frame does not need (the import flows, the
// diagnostics data): it stays out of what the page fetches and runs before it answers, and loads
// once the page has painted its first frame, or at the first action if that comes sooner. An
// action then awaits code that is already there, so it starts as it did when the code was part
// of the page.
import { useEffect, useState, type ComponentType } from "react";

import { afterNextPaint } from "./afterNextPaint";

export interface LazyModule<M> {
  /** The module; loaded at the first call, and again after a failed load. */
  load: () => Promise<M>;
  /** The module once it has loaded, for work that must happen in the same task as before. */
  now: () => M | undefined;
}

export function lazyModule<M>(importer: () => Promise<M>): LazyModule<M> {
  let loading: Promise<M> | null = null;
  let loaded: M | undefined;
  return {
    load: () =>
      (loading ??= importer().then(
        (m) => (loaded = m),
        (e: unknown) => {
          loading = null;
          throw e;
        },
      )),
    now: () => loaded,
  };
}

/** Loads `modules` once the component's first frame has painted. */
export function usePreloadAfterPaint(...modules: LazyModule<unknown>[]): void {
  useEffect(
    () => afterNextPaint(() => modules.forEach((m) => void m.load().catch(() => undefined))),
    // The modules are module-level constants: one load per page.
    [],
  );
}

/**
 * A part of a view shown only after a user's action (a tab, a selection): rendered in the same
 * render once its code has loaded, and nothing until then.
 */
export function lazyComponent<P extends object>(module: LazyModule<ComponentType<P>>): ComponentType<P> {
  function LazyComponent(props: P) {
    const [, setLoaded] = useState(false);
    const Component = module.now();
    useEffect(() => {
      if (Component) return;
      let live = true;
      void module.load().then(() => live && setLoaded(true));
      return () => {
        live = false;
      };
    }, [Component]);
    return Component ? <Component {...props} /> : null;
  }
  return LazyComponent;
}
