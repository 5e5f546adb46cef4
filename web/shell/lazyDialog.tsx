"use client";
// A page's dialogs are closed when it opens, so their code need not be part of what the page
// fetches and runs before it first paints and answers. A dialog made here renders nothing until
// it is first opened; its code loads once the page has settled (or at that first opening, if
// sooner), so an opening after that shows the dialog in the same render as before. Once opened
// it stays mounted, keeping its state and its closing animation. With `mountClosed`, it mounts
// (closed) as soon as its code is there, so that a dialog which keeps itself laid out while closed
// has done so before its first opening.
import { useEffect, useState, type ComponentType } from "react";

import { lazyModule } from "./lazyModule";

const SETTLE_MS = 1000;
// A dialog mounted while closed builds itself then, so its code comes sooner: once the page's own
// first frames are done.
const SETTLE_MOUNT_CLOSED_MS = 300;

export function lazyDialog<P extends { open: boolean }>(
  load: () => Promise<ComponentType<P>>,
  { mountClosed = false }: { mountClosed?: boolean } = {},
): ComponentType<P> {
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
      const timer = setTimeout(fetchCode, mountClosed ? SETTLE_MOUNT_CLOSED_MS : SETTLE_MS);
      return () => {
        live = false;
        clearTimeout(timer);
      };
    }, [opened]);
    const Dialog = code.now();
    return (opened || mountClosed) && Dialog ? <Dialog {...props} /> : null;
  }
  return LazyDialog;
}
