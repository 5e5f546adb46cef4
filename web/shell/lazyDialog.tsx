"use client";
// A page's dialogs are closed when it opens, so their code need not be part of what the page
// fetches and runs before it first paints and answers. A dialog made here renders nothing until
// it is first opened; its code loads once the page has settled (or at that first opening, if
// sooner), so an opening after that shows the dialog in the same render as before. Once opened
// it stays mounted, keeping its state and its closing animation.
import { useEffect, useState, type ComponentType } from "react";

import { lazyModule } from "./lazyModule";

const SETTLE_MS = 1000;

export function lazyDialog<P extends { open: boolean }>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  const code = lazyModule(load);

  function LazyDialog(props: P) {
    const [opened, setOpened] = useState(props.open);
    const [, setShown] = useState(false);
    if (props.open && !opened) setOpened(true);
    useEffect(() => {
      if (code.now()) return;
      let live = true;
      const fetchCode = () => void code.load().then(() => live && setShown(true));
      if (opened) {
        fetchCode();
        return () => {
          live = false;
        };
      }
      const timer = setTimeout(fetchCode, SETTLE_MS);
      return () => {
        live = false;
        clearTimeout(timer);
      };
    }, [opened]);
    const Dialog = code.now();
    return opened && Dialog ? <Dialog {...props} /> : null;
  }
  return LazyDialog;
}
