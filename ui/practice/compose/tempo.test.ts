import { describe, expect, it } from 'vitest';
import { estimateTempo } from './tempo';

const starts = (times: readonly number[]) => times.map((tStart) => ({ tStart }));
const every = (interval: number, count: number, jitter: readonly number[] = [0]) =>
  starts(Array.from({ length: count }, (_, i) => i * interval + jitter[i % jitter.length]));

describe('estimateTempo', () => {
  it.each([
    ['notes every 0.5 s with jitter', every(0.5, 8, [0, 0.003, -0.002, 0.001]), 120],
    ['notes every 0.25 s fold to a 0.5 s beat', every(0.25, 8), 120],
    ['notes every 1.6 s fold to 0.8 s, rounded to an even tempo', every(1.6, 6), 76],
    ['notes every 0.13 s fold twice', every(0.13, 8), 116],
    ['notes every 2.2 s lie outside the intervals read', every(2.2, 6), null],
    ['three notes are too few', every(0.5, 3), null],
    ['two usable intervals are too few', starts([0, 0.5, 1, 3.5, 6]), null],
    ['an irregular spread has no beat', starts([0, 0.3, 1.2, 1.5, 2.6, 2.8, 4]), null],
  ])('%s', (_why, notes, bpm) => {
    expect(estimateTempo(notes)).toBe(bpm);
  });
});
