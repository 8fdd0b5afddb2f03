// @vitest-environment jsdom
// The smoothing knobs on a long take with the curve open: a drag of a knob must not transcribe on
// every input event, and each transcription smooths the take once, the curve drawing that result.
import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { progressStore } from '../../store/progressStore';
import { installFakeCore, removeFakeCore } from '../../testing/fakeCore';
import { CurveCard } from './CurveCards';
import { KNOB_SETTLE_MS, useComposer, type Composer } from './useComposer';

const smoothing = vi.hoisted(() => ({ runs: 0 }));
vi.mock('../smoothing', async (original) => {
  const real = await original<typeof import('../smoothing')>();
  return {
    ...real,
    smoothFrames: (...args: Parameters<typeof real.smoothFrames>) => {
      smoothing.runs += 1;
      return real.smoothFrames(...args);
    },
  };
});

// Two minutes of humming, a new note every half second (A4, B4, C#5 …).
const HOP = 512 / 48000;
const longTake = Array.from({ length: Math.round(120 / HOP) }, (_, i) => {
  const t = i * HOP;
  const step = Math.floor(t / 0.5) % 3;
  return ['audio://pitch-frame', { t, f0: 440 * 2 ** ((2 * step) / 12), conf: 0.9, rms: 0.2 }] as [string, unknown];
});

let composer!: Composer;
function Screen() {
  composer = useComposer(undefined);
  return <CurveCard composer={composer} />;
}

beforeEach(() => {
  // jsdom lays nothing out; opening the curve scrolls it into view.
  Element.prototype.scrollIntoView = () => undefined;
  progressStore.resetStore();
  progressStore.updateSettings({ smoothHum: true });
  installFakeCore((m) => (m.command === 'list_input_devices' ? [] : null));
});
afterEach(() => {
  cleanup();
  removeFakeCore();
  vi.useRealTimers();
});

it('writes the melody once after a knob rests, smoothing the take once, and never inside an input event', async () => {
  const { container } = render(<Screen />);
  act(() => composer.chooseSource('voice'));
  act(() => composer.record());
  // The bridge subscribes at the Core asynchronously; frames are delivered once it has.
  await act(async () => { await new Promise((resolve) => setTimeout(resolve, 50)); });
  act(() => window.__ludaraDeliver?.(longTake));
  smoothing.runs = 0;
  act(() => composer.stop());
  act(() => composer.setCurveOpen(true));
  expect(smoothing.runs).toBe(1);
  expect(container.querySelector('canvas')).toBeTruthy();
  const written = composer.melody;
  expect(written?.notes.length).toBeGreaterThan(100);

  vi.useFakeTimers();
  const knob = container.querySelector('input[name="change"]') as HTMLInputElement;
  const start = Number(knob.value);
  for (let step = 1; step <= 8; step++) {
    fireEvent.change(knob, { target: { value: String(start + step) } });
    // The label follows the thumb at once; the melody waits.
    expect(knob.value).toBe(String(start + step));
    expect(smoothing.runs).toBe(1);
    expect(composer.melody).toBe(written);
    act(() => { vi.advanceTimersByTime(KNOB_SETTLE_MS / 2); });
  }
  expect(smoothing.runs).toBe(1);
  act(() => { vi.advanceTimersByTime(KNOB_SETTLE_MS); });
  expect(smoothing.runs).toBe(2);
  expect(composer.melody).not.toBe(written);
  expect(composer.melody?.smoothing).toBeDefined();
  // One step of undo for the whole drag.
  expect(composer.undoStack.length).toBe(1);
  expect(composer.changes.change).toBeCloseTo(Number((0.4 + (start + 8) * 0.2).toFixed(2)));
});

it('forgets a knob still settling when the source changes, which writes the take itself', async () => {
  const { container } = render(<Screen />);
  act(() => composer.chooseSource('voice'));
  act(() => composer.record());
  await act(async () => { await new Promise((resolve) => setTimeout(resolve, 50)); });
  act(() => window.__ludaraDeliver?.(longTake.slice(0, 2000)));
  act(() => composer.stop());
  act(() => composer.setCurveOpen(true));
  vi.useFakeTimers();
  const knob = container.querySelector('input[name="change"]') as HTMLInputElement;
  fireEvent.change(knob, { target: { value: String(Number(knob.value) + 3) } });
  smoothing.runs = 0;
  act(() => composer.chooseSource('song'));
  expect(smoothing.runs).toBe(1);
  act(() => { vi.advanceTimersByTime(KNOB_SETTLE_MS * 2); });
  expect(smoothing.runs).toBe(1);
  expect(composer.source).toBe('song');
});
