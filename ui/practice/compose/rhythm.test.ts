import { describe, expect, it } from 'vitest';
import type { PlayedNote } from '../grading/segmenter';
import { nearestBeatValue, quantiseLength } from './melody';
import { findTriplets, quantise, tripletGroups } from './rhythm';
import { note, rest } from './testTakes';

const played = (qIndex: number, tStart: number, tEnd: number): PlayedNote => ({ qIndex, centsOffset: 0, tStart, tEnd, conf: 0.9 });

/** Notes of the given lengths, each starting where the last one ended plus its gap. */
function playedSeries(parts: readonly (readonly [seconds: number, gapBefore?: number])[]): PlayedNote[] {
  let t = 0;
  return parts.map(([seconds, gap = 0], i) => {
    t += gap;
    const n = played(120 + i, t, t + seconds);
    t += seconds;
    return n;
  });
}

describe('beat values', () => {
  it.each([
    [0.6, 0.5, false], [0.65, 0.75, false], [0.62, 0.5, true], [0.375, 0.25, true],
    [1.25, 1, true], [1.2, 1, false], [2.5, 2, true], [10, 4, true], [0.1, 0.25, true],
  ])('%s beats are written as %s (loose %s)', (beats, value, loose) => {
    expect(quantiseLength(beats, 1)).toEqual({ beats: value, loose });
  });

  it('takes the smaller value on a tie', () => {
    expect(nearestBeatValue(0.625)).toBe(0.5);
    expect(nearestBeatValue(2.5)).toBe(2);
  });
});

describe('quantise', () => {
  it.each([
    ['a 0.4 s gap adds no rest', 0.4, [false, false]],
    ['a 0.6 s gap adds a plain half-beat rest', 0.6, [false, true, false]],
    ['a 0.65 s gap adds a rest of three quarters', 0.65, [false, true, false]],
  ])('at 60 bpm %s', (_why, gap, rests) => {
    const melody = quantise(playedSeries([[1], [1, gap]]), 60);
    expect(melody.notes.map((n) => n.rest)).toEqual(rests);
    if (rests.length === 3) {
      const r = melody.notes[1];
      expect(r).toMatchObject({ qIndex: 120, centsOffset: 0, confidence: 1, loose: false });
      expect(r.beats).toBe(gap === 0.6 ? 0.5 : 0.75);
      expect(r.seconds).toBeCloseTo(gap, 9);
    }
  });

  it.each([
    ['a given tempo is kept and not a guess', playedSeries([[0.5], [0.5], [0.5], [0.5]]), 72, 72, false],
    ['a steady take is guessed', playedSeries([[0.45], [0.45, 0.05], [0.45, 0.05], [0.45, 0.05], [0.45, 0.05]]), null, 120, true],
    ['notes 2.2 s apart fall back to 90', playedSeries([[2], [2, 0.2], [2, 0.2], [2, 0.2], [2, 0.2]]), null, 90, true],
    ['too few notes fall back to 90', playedSeries([[0.5], [0.5]]), null, 90, true],
  ])('%s', (_why, notes, bpm, expected, guessed) => {
    const melody = quantise(notes, bpm);
    expect(melody.bpm).toBe(expected);
    expect(melody.bpmGuessed).toBe(guessed);
  });

  it.each([
    // Measured in a real take: 0.427 s of sound every 0.5 s, each once written a dotted eighth.
    ['six plucked notes every half second, guessed at 120', Array.from({ length: 6 }, () => [0.427, 0.073] as const), null, 120, [1, 1, 1, 1, 1, 0.75], []],
    ['hummed notes with a breath of 0.1 s at 90', Array.from({ length: 4 }, () => [0.567, 0.1] as const), 90, 90, [1, 1, 1, 0.75], []],
    ['sung notes with a glide of 150 ms at 60', Array.from({ length: 4 }, () => [0.85, 0.15] as const), 60, 60, [1, 1, 1, 0.75], []],
    ['a real rest of half a beat is kept at 120', [[0.427, 0], [0.427, 0.073], [0.427, 0.25], [0.427, 0.073]] as const, 120, 120, [1, 0.75, 0.5, 1, 0.75], [2]],
  ])('%s', (_why, parts, bpm, tempo, beats, rests) => {
    const melody = quantise(playedSeries(parts.map(([seconds], i) => [seconds, i === 0 ? 0 : parts[i][1]] as const)), bpm);
    expect(melody.bpm).toBe(tempo);
    expect(melody.notes.map((n) => n.beats)).toEqual(beats);
    expect(melody.notes.flatMap((n, i) => (n.rest ? [i] : []))).toEqual(rests);
    // A note written to the next one's start ends where that one starts, on the curve too.
    melody.notes.slice(0, -1).forEach((n, i) => {
      if (!n.rest && !melody.notes[i + 1].rest) expect(n.tEnd).toBeCloseTo(melody.notes[i + 1].tStart!, 9);
    });
  });

  it('keeps quarter tones and capture times as heard', () => {
    const melody = quantise([{ qIndex: 127, centsOffset: -12, tStart: 1, tEnd: 1.5, conf: 0.8 }], 120);
    expect(melody.notes[0]).toMatchObject({ qIndex: 127, centsOffset: -12, tStart: 1, tEnd: 1.5, seconds: 0.5, beats: 1, confidence: 0.8 });
  });
});

describe('findTriplets', () => {
  it.each([
    ['thirds of a beat', [0.33, 0.34, 0.33], [1 / 3, 1 / 3, 1 / 3], 3],
    ['thirds of two beats', [0.66, 0.68, 0.66], [2 / 3, 2 / 3, 2 / 3], 3],
    ['plain values that fit exactly', [0.5, 0.25, 0.25], [0.5, 0.25, 0.25], undefined],
    ['three that fill no triplet span', [0.8, 0.8, 0.8], [0.75, 0.75, 0.75], undefined],
  ])('%s', (_why, lengths, beats, tuplet) => {
    const melody = quantise(playedSeries(lengths.map((s) => [s] as const)), 60);
    melody.notes.forEach((n, i) => {
      expect(n.beats).toBeCloseTo(beats[i], 9);
      expect(n.tuplet).toBe(tuplet);
    });
  });

  it.each([
    ['a rest among them', [note(120, 0.33), rest(0.34), note(120, 0.33)]],
    ['a note edited by hand', [note(120, 0.33), note(120, 0.34, { edited: true }), note(120, 0.33)]],
  ])('skips three with %s', (_why, notes) => {
    expect(findTriplets(notes, 1).some((n) => n.tuplet)).toBe(false);
  });

  it('finds the next triplet after a plain note and jumps past a found one', () => {
    const notes = findTriplets([note(120, 1), ...[0.33, 0.34, 0.33, 0.33, 0.34, 0.33].map((s) => note(120, s))], 1);
    expect(notes.map((n) => n.tuplet ?? 0)).toEqual([0, 3, 3, 3, 3, 3, 3]);
    expect(tripletGroups(notes)).toEqual([[1, 2, 3], [4, 5, 6]]);
  });

  it('gives a note that loses its triplet its plain value back', () => {
    const before = findTriplets([0.33, 0.34, 0.33].map((s) => note(120, s)), 1);
    const after = findTriplets([before[0], { ...before[1], rest: true }, before[2]], 1);
    expect(after.map((n) => [n.tuplet, n.beats])).toEqual([[undefined, 0.25], [undefined, 0.25], [undefined, 0.25]]);
  });
});

describe('tripletGroups', () => {
  it.each([
    ['none', [0, 0, 0], []],
    ['one group after a plain note', [0, 3, 3, 3], [[1, 2, 3]]],
    ['a broken run of two is no group', [3, 3, 0, 3, 3, 3], [[3, 4, 5]]],
  ])('%s', (_why, marks, groups) => {
    expect(tripletGroups(marks.map((m) => (m ? { tuplet: 3 } : {})))).toEqual(groups);
  });
});
