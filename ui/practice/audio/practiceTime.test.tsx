// @vitest-environment jsdom
// A screen that listens while the window closes: neither the flag nor the screen ends, yet the
// practice time must already be in the store.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { usePracticeTimeMeter } from './screenListeners';
import { progressStore } from '../store/progressStore';

function Listening({ active }: { active: boolean }) {
  usePracticeTimeMeter(active);
  return null;
}

beforeEach(() => {
  vi.useFakeTimers({ now: new Date('2026-05-01T10:00:00Z') });
  progressStore.resetStore();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('usePracticeTimeMeter', () => {
  it.each([
    ['while it runs', 62_300, false, 60],
    ['when the page is hidden for good', 62_300, true, 62],
    ['just after starting, when the page goes', 1_400, true, 1],
  ])('keeps the practice time %s', (_name, millis, pagehide, stored) => {
    render(<Listening active />);
    vi.advanceTimersByTime(millis);
    if (pagehide) window.dispatchEvent(new Event('pagehide'));
    expect(progressStore.totalPracticeSeconds()).toBe(stored);
  });

  it('adds the rest when listening stops, counting no second twice', () => {
    const { rerender, unmount } = render(<Listening active />);
    vi.advanceTimersByTime(12_600);
    window.dispatchEvent(new Event('pagehide'));
    rerender(<Listening active={false} />);
    vi.advanceTimersByTime(30_000);
    window.dispatchEvent(new Event('pagehide'));
    unmount();
    expect(progressStore.totalPracticeSeconds()).toBe(13);
  });
});
