// When is the interface's first frame drawn? Normally two display frames after mounting: one to
// lay out, one to paint. The main window, though, loads hidden behind the splash, and a hidden
// page is given no display frames at all until it is shown — which is exactly what waits on this.
// There a laid-out document is as drawn as it can be, and the window paints it the moment it
// appears, so the callback runs as soon as the current task has finished.

export interface FrameSource {
  hidden(): boolean;
  requestFrame(cb: () => void): number;
  cancelFrame(id: number): void;
  defer(cb: () => void): number;
  cancelDeferred(id: number): void;
}

const browserFrames: FrameSource = {
  hidden: () => document.visibilityState === 'hidden',
  requestFrame: (cb) => requestAnimationFrame(cb),
  cancelFrame: (id) => cancelAnimationFrame(id),
  defer: (cb) => window.setTimeout(cb, 0),
  cancelDeferred: (id) => window.clearTimeout(id),
};

/** Runs `callback` once after the first frame; returns a function that cancels it. */
export function afterFirstFrame(callback: () => void, frames: FrameSource = browserFrames): () => void {
  if (frames.hidden()) {
    const id = frames.defer(callback);
    return () => frames.cancelDeferred(id);
  }
  let second = -1;
  const first = frames.requestFrame(() => {
    second = frames.requestFrame(callback);
  });
  return () => {
    frames.cancelFrame(first);
    if (second !== -1) frames.cancelFrame(second);
  };
}
