// @vitest-environment jsdom
// The live deafness check runs once, 8 s into a recording, on what the host has heard by then.
import { renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEAFNESS_CHECK_MS, useDeafnessCheck } from './deafnessCheck';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('the live deafness check', () => {
  it.each([
    { name: 'hands playing and nothing heard by 8 s: raised once', onsetAt: null, stopAt: null, raised: 1 },
    { name: 'an onset heard at 5 s: not raised', onsetAt: 5000, stopAt: null, raised: 0 },
    { name: 'an onset heard only after the check: raised', onsetAt: 9000, stopAt: null, raised: 1 },
    { name: 'recording stopped at 7.9 s: never raised', onsetAt: null, stopAt: 7900, raised: 0 },
  ])('$name', ({ onsetAt, stopAt, raised }) => {
    // The host's onsets, as `getOnsets` gives them; the hands are seen playing throughout.
    const onsets: number[] = [];
    const onDeafness = vi.fn();
    const { rerender } = renderHook(({ recording }) => useDeafnessCheck(recording, () => onsets.length === 0, onDeafness),
      { initialProps: { recording: true } });
    const events = [
      ...(onsetAt === null ? [] : [{ at: onsetAt, run: () => onsets.push(onsetAt / 1000) }]),
      ...(stopAt === null ? [] : [{ at: stopAt, run: () => rerender({ recording: false }) }]),
    ].sort((a, b) => a.at - b.at);
    let now = 0;
    for (const { at, run } of events) {
      vi.advanceTimersByTime(at - now);
      now = at;
      run();
    }
    vi.advanceTimersByTime(3 * DEAFNESS_CHECK_MS - now);
    expect(onDeafness).toHaveBeenCalledTimes(raised);
  });

  it('is armed again by the next recording', () => {
    const onDeafness = vi.fn();
    const { rerender } = renderHook(({ recording }) => useDeafnessCheck(recording, () => true, onDeafness),
      { initialProps: { recording: true } });
    vi.advanceTimersByTime(DEAFNESS_CHECK_MS);
    rerender({ recording: false });
    rerender({ recording: true });
    vi.advanceTimersByTime(DEAFNESS_CHECK_MS);
    expect(onDeafness).toHaveBeenCalledTimes(2);
  });
});
