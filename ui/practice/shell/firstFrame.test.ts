import { describe, expect, it } from 'vitest';
import { afterFirstFrame, type FrameSource } from './firstFrame';

function fakeFrames(hidden: boolean) {
  const frames: Array<() => void> = [];
  const deferred: Array<() => void> = [];
  const source: FrameSource = {
    hidden: () => hidden,
    requestFrame: (cb) => frames.push(cb) - 1,
    cancelFrame: (id) => {
      frames[id] = () => undefined;
    },
    defer: (cb) => deferred.push(cb) - 1,
    cancelDeferred: (id) => {
      deferred[id] = () => undefined;
    },
  };
  const runFrame = () => frames.splice(0).forEach((f) => f());
  const runDeferred = () => deferred.splice(0).forEach((f) => f());
  return { source, runFrame, runDeferred };
}

describe('afterFirstFrame', () => {
  it('waits two display frames in a visible page', () => {
    const f = fakeFrames(false);
    let calls = 0;
    afterFirstFrame(() => calls++, f.source);
    f.runDeferred();
    f.runFrame();
    expect(calls).toBe(0);
    f.runFrame();
    expect(calls).toBe(1);
    f.runFrame();
    expect(calls).toBe(1);
  });

  it('does not wait for frames that a hidden page never gets', () => {
    const f = fakeFrames(true);
    let calls = 0;
    afterFirstFrame(() => calls++, f.source);
    expect(calls).toBe(0);
    f.runDeferred();
    expect(calls).toBe(1);
  });

  it('cancels at either stage', () => {
    for (const hidden of [false, true]) {
      const f = fakeFrames(hidden);
      let calls = 0;
      const cancel = afterFirstFrame(() => calls++, f.source);
      f.runFrame();
      cancel();
      f.runFrame();
      f.runDeferred();
      expect(calls).toBe(0);
    }
  });
});
