// What the page does before its window closes. The desktop host asks, on every close (the
// window's Close button, Alt+F4, the window manager), through window.__TOBRISK_BEFORE_CLOSE__,
// and waits for the answer a few seconds at most: each hook writes what it has not saved yet and
// answers whether the window may go. A hook that fails lets it go, so nothing here can keep the
// user from closing.

export interface CloseAnswer {
  close: boolean;
}

export type BeforeCloseHook = () => Promise<CloseAnswer>;

declare global {
  interface Window {
    __TOBRISK_BEFORE_CLOSE__?: () => Promise<CloseAnswer>;
  }
}

const hooks = new Set<BeforeCloseHook>();

/** Runs every hook together; the window goes unless one of them keeps it. */
export async function answerBeforeClose(): Promise<CloseAnswer> {
  // A field that takes its value on blur (the board thickness) gives it up first, and the page
  // renders it, so a close by Alt+F4 or the window manager loses nothing typed there either.
  if (typeof document !== "undefined" && document.activeElement instanceof HTMLElement) {
    document.activeElement.blur();
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  const answers = await Promise.all(
    [...hooks].map((hook) =>
      hook().catch((error: unknown) => {
        console.error("Before-close hook failed:", error);
        return { close: true };
      }),
    ),
  );
  return { close: answers.every((a) => a.close !== false) };
}

/** Adds a hook for as long as its page part is shown; answers the function that removes it. */
export function onBeforeWindowClose(hook: BeforeCloseHook): () => void {
  hooks.add(hook);
  if (typeof window !== "undefined") window.__TOBRISK_BEFORE_CLOSE__ = answerBeforeClose;
  return () => {
    hooks.delete(hook);
  };
}
