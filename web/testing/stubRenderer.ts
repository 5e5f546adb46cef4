/**
 * Enough of a renderer for a React Three Fiber root to build its scene in jsdom, which has no
 * WebGL; `onRender` hears each frame the root draws.
 */
export function stubRenderer(canvas: HTMLCanvasElement, onRender: () => void = () => {}) {
  const none = () => {};
  return {
    domElement: canvas,
    render: onRender,
    setSize: none,
    setPixelRatio: none,
    getPixelRatio: () => 1,
    setAnimationLoop: none,
    dispose: none,
    forceContextLoss: none,
    renderLists: { dispose: none },
    shadowMap: { enabled: false, type: 0, needsUpdate: false },
    xr: { enabled: false, isPresenting: false, addEventListener: none, removeEventListener: none, setAnimationLoop: none },
    info: { render: {} },
  };
}
