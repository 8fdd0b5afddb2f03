import { describe, expect, it } from 'vitest';
import type { Melody } from './melody';
import {
  changeLength, changeTempo, fitsRange, insertRest, mergeWithNext, noteAtTime, removeNote, shiftOctaves,
  splitNote, stepLength, stepQuarter, toggleRest,
} from './melodyEdit';
import { note, rest, timedMelody } from './testTakes';

const C = 120;
const D = 124;

describe('mergeWithNext', () => {
  it.each([
    ['a 0.4 s C and a 0.6 s D give a 1.0 s D', [note(C, 0.4), note(D, 0.6)], D, false],
    ['equal lengths keep the first pitch', [note(C, 0.5), note(D, 0.5)], C, false],
    ['a rest and a note give the note', [rest(0.8), note(D, 0.2)], D, false],
    ['a note and a rest give the note', [note(D, 0.2), rest(0.8)], D, false],
    ['two rests give a rest', [rest(0.5), rest(0.5)], C, true],
  ])('%s', (_why, notes, qIndex, isRest) => {
    const merged = mergeWithNext(timedMelody(notes), 0);
    expect(merged.notes).toHaveLength(1);
    expect(merged.notes[0]).toMatchObject({ qIndex, rest: isRest, beats: 1, tStart: 0 });
    expect(merged.notes[0].seconds).toBeCloseTo(1, 9);
    expect(merged.notes[0].tEnd).toBeCloseTo(1, 9);
  });

  it('keeps the lower confidence and does nothing on the last note', () => {
    const melody = timedMelody([note(C, 0.5, { confidence: 0.9 }), note(D, 0.5, { confidence: 0.7 })]);
    expect(mergeWithNext(melody, 0).notes[0].confidence).toBe(0.7);
    expect(mergeWithNext(melody, 1)).toBe(melody);
  });
});

describe('splitNote', () => {
  const melody = timedMelody([note(C, 1), note(D, 1)]);

  it.each([
    ['well inside the note', 0, 0.5, [0.5, 0.5]],
    ['just beyond the edge margin', 0, 0.03, [0.03, 0.97]],
  ])('cuts %s and requantises both halves', (_why, index, time, seconds) => {
    const split = splitNote(melody, index, time);
    expect(split.notes).toHaveLength(3);
    split.notes.slice(0, 2).forEach((n, i) => {
      expect(n.seconds).toBeCloseTo(seconds[i], 9);
      expect(n.qIndex).toBe(C);
    });
    expect(split.notes[0].tEnd).toBe(time);
    expect(split.notes[1].tStart).toBe(time);
    expect(split.notes[0].beats).toBe(time === 0.5 ? 0.5 : 0.25);
  });

  it.each([
    ['at the note\'s start margin', 0, 0.02],
    ['at its end margin', 0, 0.98],
    ['outside it', 0, 1.5],
    ['on a note without capture times', 0, 0.5, { ...melody, notes: melody.notes.map((n) => ({ ...n, tStart: undefined, tEnd: undefined })) }],
  ])('refuses a cut %s', (_why, index, time, target: Melody = melody) => {
    expect(splitNote(target, index, time)).toBe(target);
  });
});

describe('noteAtTime', () => {
  it.each([[0.2, 0], [1.5, 1], [2.5, null]])('at %s s finds note %s', (time, index) => {
    expect(noteAtTime(timedMelody([note(C, 1), note(D, 1)]), time)).toBe(index);
  });
});

describe('insertRest', () => {
  it.each([
    ['before a note, at its pitch', timedMelody([note(C, 1), note(D, 1)]), 1, D],
    ['past the end, at the last pitch', timedMelody([note(C, 1), note(D, 1)]), 2, D],
    ['into an empty melody, at middle C', timedMelody([]), 0, 120],
  ])('%s', (_why, melody, index, qIndex) => {
    const inserted = insertRest(melody, index, 2);
    expect(inserted.notes[index]).toMatchObject({ rest: true, qIndex, beats: 2, seconds: 2, confidence: 1, edited: true, centsOffset: 0 });
  });
});

describe('stepLength', () => {
  it.each([
    [1, 1, 1.5], [1, -1, 0.75], [4, 1, 4], [0.25, -1, 0.25], [1 / 3, 1, 1.5], [1 / 3, -1, 0.75],
  ] as const)('from %s beats in direction %s gives %s', (beats, direction, expected) => {
    expect(stepLength(beats, direction)).toBe(expected);
  });
});

describe('hand edits', () => {
  const melody = timedMelody([note(C, 1), rest(1), note(D, 1)]);

  it.each([
    ['quarter up, its length still the tempo\'s', (m: Melody) => stepQuarter(m, 0, 1), 0, { qIndex: C + 1, edited: false }],
    ['quarter down', (m: Melody) => stepQuarter(m, 2, -1), 2, { qIndex: D - 1, edited: false }],
    ['longer', (m: Melody) => changeLength(m, 0, 1), 0, { beats: 1.5, edited: true }],
    ['shorter', (m: Melody) => changeLength(m, 0, -1), 0, { beats: 0.75, edited: true }],
    ['a note made a rest', (m: Melody) => toggleRest(m, 0), 0, { rest: true, qIndex: C }],
    ['a rest made a note', (m: Melody) => toggleRest(m, 1), 1, { rest: false, qIndex: C }],
    ['a rest far below the range made a note', (m: Melody) => toggleRest({ ...m, notes: [rest(1, { qIndex: 40 })] }, 0), 0, { rest: false, qIndex: 96 }],
  ])('%s', (_why, edit, index, expected) => {
    expect(edit(melody).notes[index]).toMatchObject(expected);
  });

  it.each([
    ['a rest has no pitch to move', melody, (m: Melody) => stepQuarter(m, 1, 1)],
    ['a quarter above the range', timedMelody([note(173, 1)]), (m: Melody) => stepQuarter(m, 0, 1)],
    ['removing past the end', melody, (m: Melody) => removeNote(m, 3)],
  ])('leaves the melody alone: %s', (_why, before, edit) => {
    expect(edit(before)).toBe(before);
  });

  it('removes a note', () => {
    expect(removeNote(melody, 1).notes.map((n) => n.qIndex)).toEqual([C, D]);
  });
});

describe('changeTempo', () => {
  it.each([
    ['requantises notes not edited by hand', 120, 120, [2, 1.5]],
    ['clamps a tempo above 200', 400, 200, [3, 1.5]],
    ['clamps a tempo below 40', 10, 40, [0.75, 1.5]],
  ])('%s', (_why, bpm, written, beats) => {
    const melody = { ...timedMelody([note(C, 1), note(D, 1, { beats: 1.5, edited: true })]), bpmGuessed: true };
    const changed = changeTempo(melody, bpm);
    expect(changed).toMatchObject({ bpm: written, bpmGuessed: false });
    expect(changed.notes.map((n) => n.beats)).toEqual(beats);
  });
});

describe('octave shifts', () => {
  it.each([
    ['a melody that stays in range', [note(120, 1)], 1, true],
    ['a shift past the top', [note(160, 1)], 1, false],
    ['a shift past the bottom', [note(80, 1)], -1, false],
    ['the exact top of the range', [note(149, 1)], 1, true],
    ['only rests', [rest(1)], 0, false],
    ['a rest outside the range is not checked', [note(120, 1), rest(1, { qIndex: 20 })], 0, true],
  ])('%s', (_why, notes, octaves, fits) => {
    const melody = timedMelody(notes);
    expect(fitsRange(melody, octaves)).toBe(fits);
    const shifted = shiftOctaves(melody, octaves);
    expect(shifted.notes[0].qIndex).toBe(notes[0].qIndex + (fits ? octaves * 24 : 0));
  });
});
