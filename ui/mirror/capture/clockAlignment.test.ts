import { describe, expect, it, vi } from 'vitest';
import { ClockAlignment, startClockAlignment } from './clockAlignment';

function aligned(): { clock: ClockAlignment; setNow: (ms: number) => void } {
  let now = 0;
  return { clock: new ClockAlignment(() => now), setNow: (ms) => { now = ms; } };
}

describe('engine clock alignment', () => {
  it.each([
    { name: 'no pitch frame yet', frames: [] as [number, number][], uncertainty: 0.015 },
    // Three offsets of wildly different size: too few to measure a spread.
    { name: 'fewer than four offsets', frames: [[0, 10], [1, 20], [2, 30]] as [number, number][], uncertainty: 0.015 },
    // Offsets 0, 0.1, 0.2, 0.3: sorted[3] − sorted[1] = 0.2.
    { name: 'interquartile spread of four offsets', frames: [[10, 10000], [10.1, 10000], [10.2, 10000], [10.3, 10000]] as [number, number][], uncertainty: 0.2 },
    { name: 'a steady clock stays at the floor', frames: Array.from({ length: 40 }, (_, i) => [5 + i * 0.01, 1000 + i * 10] as [number, number]), uncertainty: 0.015 },
  ])('uncertainty with $name', ({ frames, uncertainty }) => {
    const { clock, setNow } = aligned();
    for (const [t, ms] of frames) {
      setNow(ms);
      clock.onPitchFrame(t);
    }
    expect(clock.uncertainty()).toBeCloseTo(uncertainty, 9);
  });

  it('keeps only the last 30 offsets', () => {
    const { clock, setNow } = aligned();
    setNow(0);
    // Ten wild offsets first, then thirty steady ones: the wild ones must have left the window.
    for (let i = 0; i < 10; i++) clock.onPitchFrame(i * 5);
    for (let i = 0; i < 30; i++) clock.onPitchFrame(100);
    expect(clock.uncertainty()).toBe(0.015);
  });

  it.each([
    { name: 'fresh anchor', anchorAt: 1000, now: 1200, ms: 1100, audio: 3.1 },
    { name: 'anchor exactly 500 ms old', anchorAt: 1000, now: 1500, ms: 1500, audio: 3.5 },
    { name: 'anchor 501 ms old', anchorAt: 1000, now: 1501, ms: 1500, audio: null },
    { name: 'a time before the anchor', anchorAt: 1000, now: 1000, ms: 900, audio: 2.9 },
  ])('maps UI time with a $name', ({ anchorAt, now, ms, audio }) => {
    const { clock, setNow } = aligned();
    setNow(anchorAt);
    clock.onPitchFrame(3);
    setNow(now);
    expect(clock.synced()).toBe(audio !== null);
    const mapped = clock.toAudioTime(ms);
    if (audio === null) expect(mapped).toBeNull();
    else expect(mapped).toBeCloseTo(audio, 9);
  });

  it('subscribes to pitch frames once per run', () => {
    const subscribe = vi.fn();
    startClockAlignment(subscribe);
    startClockAlignment(subscribe);
    expect(subscribe).toHaveBeenCalledTimes(1);
  });
});
