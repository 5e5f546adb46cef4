"use client";
// A page's dialogs are closed when it opens, so their code need not be part of what the page
// fetches and runs before it first paints and answers. A dialog made here renders nothing until
// it is first opened; its code loads once the page has settled (or at that first opening, if
// sooner), and from then on it stays mounted, keeping its state and its closing animation.
import { lazy, Suspense, useEffect, useState, type ComponentType } from "react";

const SETTLE_MS = 1000;

export function lazyDialog<P extends { open: boolean }>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  let loading: Promise<{ default: ComponentType<P> }> | null = null;
  const preload = () => (loading ??= load().then((component) => ({ default: component })));
  const Loaded = lazy(preload);

  function LazyDialog(props: P) {
    const [opened, setOpened] = useState(props.open);
    if (props.open && !opened) setOpened(true);
    useEffect(() => {
      const timer = setTimeout(() => void preload(), SETTLE_MS);
      return () => clearTimeout(timer);
    }, []);
    if (!opened) return null;
    return (
      <Suspense fallback={null}>
        <Loaded {...props} />
      </Suspense>
    );
  }
  return LazyDialog;
}
