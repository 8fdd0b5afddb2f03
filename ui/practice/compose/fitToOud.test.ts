import { describe, expect, it } from 'vitest';
import { parseNote } from '../../model/notes';
import { melodyExercise, octaveToFit, unplayableNotes } from './fitToOud';
import { shiftOctaves } from './melodyEdit';
import { note, rest, timedMelody } from './testTakes';

const tune = (...pitches: number[]) => timedMelody(pitches.map((q) => note(q, 1)));
const record = { id: 'mabc', nameAr: 'لحني' };

describe('octaveToFit', () => {
  it.each([
    ['a tune on the oud stays', tune(96, 100, 103, 110), 0],
    ['a tune whose lowest note is C2 moves up one octave', tune(72, 80, 96, 110), 1],
    ['a tune with one note below F2 moves up', tune(81, 96, 100), 1],
    ['a tune above the highest dastan moves down', tune(144, 148, 151), -1],
    ['a tune two octaves up moves down two', tune(170, 172), -2],
    ['a tune wider than the oud fits nowhere', tune(72, 138), null],
    ['rests do not count', timedMelody([rest(1, { qIndex: 20 }), note(96, 1), note(100, 1)]), 0],
  ])('%s', (_why, melody, octaves) => {
    expect(octaveToFit(melody)).toBe(octaves);
  });
});

describe('unplayableNotes', () => {
  it('names each note off the oud with its place and why', () => {
    const melody = timedMelody([note(80, 1), rest(1, { qIndex: 10 }), note(100, 1), note(139, 1)]);
    expect(unplayableNotes(melody)).toEqual([
      { index: 0, qIndex: 80, reason: 'tooLow' },
      { index: 3, qIndex: 139, reason: 'tooHigh' },
    ]);
  });
});

describe('melodyExercise', () => {
  it('builds none for a tune with a note below F2 until it is moved up an octave', () => {
    const melody = tune(80, 96, 100);
    expect(melodyExercise(record, melody)).toBeNull();
    const moved = shiftOctaves(melody, octaveToFit(melody) ?? 0);
    expect(melodyExercise(record, moved)?.notes).toEqual(['E3', 'C4', 'D4']);
  });

  it('writes the tune as an exercise timed against its metronome', () => {
    const melody = { ...timedMelody([rest(1), note(120, 1), rest(1), note(127, 1), note(124, 2)]), bpm: 84 };
    const exercise = melodyExercise(record, melody);
    expect(exercise).toEqual({
      id: 'melody:mabc', type: 'play', titleAr: 'لحني',
      notes: ['C4', 'Ed4', 'D4'],
      fingering: [{ course: 'دو', dastan: 0 }, { course: 'دو', dastan: 3.5 }, { course: 'دو', dastan: 2 }],
      metronome: { bpm: 84, beatsPerNote: 1.5, optional: true },
    });
    exercise?.notes?.forEach((text, i) => expect(parseNote(text).qIndex).toBe([120, 127, 124][i]));
  });

  it.each([
    ['one note is too few', [note(96, 1)], null],
    ['a rest does not make a second note', [note(96, 1), rest(1)], null],
    ['two notes are enough', [note(96, 1), note(100, 1)], 1],
    ['lengths that average to nothing take one beat per note', [note(96, 0.1, { beats: 0.1 }), note(100, 0.1, { beats: 0.1 })], 1],
    ['quarter-beat notes take half a beat per note', [note(96, 0.25, { beats: 0.25 }), note(100, 0.25, { beats: 0.25 })], 0.5],
  ])('%s', (_why, notes, beatsPerNote) => {
    expect(melodyExercise(record, timedMelody(notes))?.metronome?.beatsPerNote ?? null).toBe(beatsPerNote);
  });
});
