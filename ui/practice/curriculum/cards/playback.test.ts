import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { playSequence } from './playback';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('playSequence', () => {
  it('starts a 520 ms note every 560 ms, and cancelling stops the rest', () => {
    const play = vi.fn(() => Promise.resolve());
    const cancel = playSequence([120, 124, 127], play);
    vi.advanceTimersByTime(0);
    expect(play.mock.calls).toEqual([[120, 520]]);
    vi.advanceTimersByTime(560);
    expect(play.mock.calls).toEqual([[120, 520], [124, 520]]);
    cancel();
    vi.advanceTimersByTime(2000);
    expect(play).toHaveBeenCalledTimes(2);
  });
});
