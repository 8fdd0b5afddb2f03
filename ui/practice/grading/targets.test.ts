import { describe, expect, it } from 'vitest';
import { targetsOf } from './targets';

describe('targetsOf', () => {
  it('names the notes with the first as tonic, in the order of the source', () => {
    const targets = targetsOf({ scaleId: 'major_do', octaveShift: -1, direction: 'ascending' });
    expect(targets.map((t) => t.qIndex)).toEqual([96, 100, 104, 106, 110, 114, 118, 120]);
    expect(targets[0]).toEqual({ qIndex: 96, nameAr: 'دو — راست', latin: 'C3', letter: 0 });
    expect(targets[7].nameAr).toBe('دو — كردان');
    expect(targets[0].tExpected).toBeUndefined();
  });

  it.each([
    ['from the first tick', 10, [18, 20, 22]],
    ['from zero without ticks', 0, [8, 10, 12]],
  ])('counts in two bars, then beats per note, %s', (_why, t0, expected) => {
    const targets = targetsOf({ notes: ['C4', 'D4', 'E4'], metronome: { bpm: 60, beatsPerNote: 2 } }, t0);
    expect(targets.map((t) => t.tExpected)).toEqual(expected);
    expect(targets.every((t) => t.beats === 2)).toBe(true);
  });
});
