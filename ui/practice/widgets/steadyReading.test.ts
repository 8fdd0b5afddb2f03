import { describe, expect, it } from 'vitest';
import { frequencyOf } from '../../model/pitch';
import type { PitchFrame } from '../audio/audioEvents';
import { SteadyReading } from './steadyReading';

// One frame every 10 ms: a step (with a few cents off it), or silence.
type Heard = number | null;
const frames = (heard: readonly Heard[], start = 0): PitchFrame[] => heard.map((q, i) => ({
  t: start + i * 0.01,
  f0: q === null ? null : frequencyOf(q + 0.1),
  conf: q === null ? 0 : 0.9,
  rms: 0.1,
}));

const shownSteps = (heard: readonly Heard[]): Heard[] => {
  const steady = new SteadyReading(440);
  return frames(heard).map((frame) => {
    const shown = steady.push(frame);
    return shown?.f0 ? Math.round(Math.log2(shown.f0 / 440) * 24 + 138) : null;
  });
};

const silence = (n: number): null[] => Array.from({ length: n }, () => null);

describe('SteadyReading', () => {
  it.each([
    ['the first note shows at once', [120, 120], [120, 120]],
    ['a short gap between notes keeps the last one', [120, ...silence(20), 124], [120, ...Array(20).fill(120), 120]],
    ['a silence longer than a note clears it', [120, ...silence(60)], [120, ...Array(50).fill(120), ...silence(10)]],
    ['one stray frame at an attack never shows', [120, 121, 120, 120], [120, 120, 120, 120]],
    ['two stray frames never show', [120, 121, 121, 120], [120, 120, 120, 120]],
    ['a new note shows on its third frame', [120, 124, 124, 124, 124], [120, 120, 120, 124, 124]],
    ['a slide through steps names only where it settles', [120, 121, 122, 123, 124, 124, 124], [120, 120, 120, 120, 120, 120, 124]],
    ['a gap breaks a run of new frames', [120, 124, 124, null, 124, 124, 124], [120, 120, 120, 120, 120, 120, 124]],
    ['after a cleared silence the next note shows at once', [120, ...silence(60), 130], [120, ...Array(50).fill(120), ...silence(10), 130]],
  ])('%s', (_why, heard, shown) => {
    expect(shownSteps(heard)).toEqual(shown);
  });

  it('follows the cents of the note it holds', () => {
    const steady = new SteadyReading(440);
    steady.push({ t: 0, f0: frequencyOf(120), conf: 0.9, rms: 0.1 });
    const later = { t: 0.01, f0: frequencyOf(120.2), conf: 0.9, rms: 0.1 };
    expect(steady.push(later)).toBe(later);
  });
});
