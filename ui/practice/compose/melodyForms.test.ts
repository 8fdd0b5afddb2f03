import { describe, expect, it } from 'vitest';
import { fromStored, toStored } from './melodyForms';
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
});
