import { describe, expect, it } from 'vitest';
import { fromStored, toStored } from './melodyForms';
import { quantise, tripletGroups } from './rhythm';
import { note, rest, timedMelody } from './testTakes';

describe('stored melodies', () => {
  it('keeps beats, pitches, measured lengths and flags, and drops capture times', () => {
    const melody = { ...timedMelody([note(127, 0.5, { centsOffset: -8, confidence: 0.8, beats: 1, tuplet: 3 }), rest(1, { edited: true })]), bpm: 120, bpmGuessed: true };
    const stored = toStored(melody);
    expect(stored).toEqual({
      bpm: 120,
      notes: [
        { q: 127, beats: 1, rest: false, seconds: 0.5, edited: false, cents: -8, conf: 0.8 },
        { q: 120, beats: 1, rest: true, seconds: 1, edited: true, cents: 0, conf: 0.95 },
      ],
    });
    const back = fromStored(stored);
    expect(back.bpmGuessed).toBe(false);
    expect(back.notes[0]).toEqual({ qIndex: 127, centsOffset: -8, seconds: 0.5, beats: 1, rest: false, confidence: 0.8, loose: false, edited: false });
  });

  it.each([
    ['a note with its measured length keeps its flag', { seconds: 0.4, edited: false }, 0.4, false],
    ['a note without a measured length counts as set by hand', { seconds: 0, edited: false }, 1.5, true],
  ])('%s', (_why, fields, seconds, edited) => {
    const melody = fromStored({ bpm: 60, notes: [{ q: 120, beats: 1.5, rest: false, cents: 0, conf: 1, ...fields }] });
    expect(melody.notes[0]).toMatchObject({ seconds, edited });
  });

  it('finds the triplets of a quantised take again when it is read back', () => {
    // 60 bpm: a beat, three thirds of a beat, a beat.
    const played = [[0, 1], [1, 0.33], [1.33, 0.34], [1.67, 0.33], [2, 1]].map(([tStart, seconds]) =>
      ({ qIndex: 120, centsOffset: 0, conf: 0.95, tStart, tEnd: tStart + seconds }));
    const written = quantise(played, 60);
    expect(tripletGroups(written.notes)).toEqual([[1, 2, 3]]);
    const back = fromStored(toStored(written));
    expect(back.notes.map((n) => n.tuplet)).toEqual(written.notes.map((n) => n.tuplet));
    expect(tripletGroups(back.notes)).toEqual([[1, 2, 3]]);
  });

  it.each<[string, Array<[number, boolean?]>, number[][]]>([
    ['three thirds of a beat', [[1 / 3], [1 / 3], [1 / 3]], [[0, 1, 2]]],
    ['six sixths of a beat, then a plain beat', [[1 / 6], [1 / 6], [1 / 6], [1 / 6], [1 / 6], [1 / 6], [1]], [[0, 1, 2], [3, 4, 5]]],
    ['three thirds of two beats after a quarter', [[0.25], [2 / 3], [2 / 3], [2 / 3]], [[1, 2, 3]]],
    ['a rest among the thirds', [[1 / 3], [1 / 3, true], [1 / 3]], []],
    ['two thirds only', [[1 / 3], [1 / 3], [1]], []],
    ['thirds of different spans', [[1 / 3], [1 / 3], [2 / 3]], []],
    ['plain values', [[0.5], [0.25], [0.25]], []],
  ])('reads %s as stored', (_name, notes, groups) => {
    const melody = fromStored({ bpm: 60, notes: notes.map(([beats, isRest]) =>
      ({ q: 120, beats, rest: isRest ?? false, seconds: beats, edited: false, cents: 0, conf: 1 })) });
    expect(tripletGroups(melody.notes)).toEqual(groups);
  });
});
