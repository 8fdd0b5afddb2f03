// Hand edits on a written melody. Every operation returns a new melody and leaves its input alone.
// Exports: changeTempo, splitNote, mergeWithNext, insertRest, removeNote, noteAtTime, stepLength,
// changeLength, stepQuarter, toggleRest, fitsRange, shiftOctaves.

import { stepsPerOctave } from '../../model/pitch';
import {
  beatValues, defaultRestQIndex, highestQIndex, lowestQIndex, type Melody, type MelodyNote,
} from './melody';
import { findTriplets, requantise } from './rhythm';

const lowestBpm = 40;
const highestBpm = 200;
// A cut this close to a note's edge would leave a sliver no one meant to write.
const splitMargin = 0.02;
const restFallbackQIndex = 120;

const beatOf = (melody: Melody) => 60 / melody.bpm;
const inRange = (qIndex: number) => qIndex >= lowestQIndex && qIndex <= highestQIndex;

function withNotes(melody: Melody, notes: readonly MelodyNote[]): Melody {
  return { ...melody, notes: findTriplets(notes, beatOf(melody)) };
}

function replaced(melody: Melody, index: number, count: number, notes: readonly MelodyNote[]): Melody {
  const next = [...melody.notes];
  next.splice(index, count, ...notes);
  return withNotes(melody, next);
}

export function changeTempo(melody: Melody, bpm: number): Melody {
  const tempo = Math.min(highestBpm, Math.max(lowestBpm, bpm));
  const beat = 60 / tempo;
  const notes = melody.notes.map((note) => (note.edited ? note : requantise(note, beat)));
  return { ...melody, bpm: tempo, bpmGuessed: false, notes: findTriplets(notes, beat) };
}

export function noteAtTime(melody: Melody, time: number): number | null {
  const index = melody.notes.findIndex((n) => n.tStart !== undefined && n.tEnd !== undefined && time >= n.tStart && time <= n.tEnd);
  return index < 0 ? null : index;
}

export function splitNote(melody: Melody, index: number, time: number): Melody {
  const note = melody.notes[index];
  if (!note || note.tStart === undefined || note.tEnd === undefined) return melody;
  if (time <= note.tStart + splitMargin || time >= note.tEnd - splitMargin) return melody;
  const beat = beatOf(melody);
  const first = requantise({ ...note, tEnd: time, seconds: time - note.tStart }, beat);
  const second = requantise({ ...note, tStart: time, seconds: note.tEnd - time }, beat);
  return replaced(melody, index, 1, [first, second]);
}

export function mergeWithNext(melody: Melody, index: number): Melody {
  const [a, b] = [melody.notes[index], melody.notes[index + 1]];
  if (!a || !b) return melody;
  let pitchOf: MelodyNote;
  if (a.rest !== b.rest) pitchOf = a.rest ? b : a;
  else pitchOf = b.seconds > a.seconds ? b : a;
  const merged: MelodyNote = {
    ...a,
    qIndex: pitchOf.qIndex,
    centsOffset: pitchOf.centsOffset,
    rest: a.rest && b.rest,
    seconds: a.seconds + b.seconds,
    tStart: a.tStart,
    tEnd: b.tEnd,
    confidence: Math.min(a.confidence, b.confidence),
    edited: a.edited || b.edited,
  };
  return replaced(melody, index, 2, [requantise(merged, beatOf(melody))]);
}

export function insertRest(melody: Melody, index: number, beats = 1): Melody {
  const neighbour = melody.notes[index] ?? melody.notes[melody.notes.length - 1];
  const rest: MelodyNote = {
    qIndex: neighbour?.qIndex ?? restFallbackQIndex, centsOffset: 0, seconds: beats * beatOf(melody),
    beats, rest: true, confidence: 1, loose: false, edited: true,
  };
  return replaced(melody, index, 0, [rest]);
}

export function removeNote(melody: Melody, index: number): Melody {
  if (!melody.notes[index]) return melody;
  return replaced(melody, index, 1, []);
}

/** The next (+1) or previous (−1) beat value; a length off the list counts as one beat. */
export function stepLength(beats: number, direction: 1 | -1): number {
  const at = beatValues.indexOf(beats);
  const from = at < 0 ? beatValues.indexOf(1) : at;
  return beatValues[Math.min(beatValues.length - 1, Math.max(0, from + direction))];
}

function changedNote(melody: Melody, index: number, change: (note: MelodyNote) => Partial<MelodyNote>): Melody {
  const note = melody.notes[index];
  if (!note) return melody;
  return replaced(melody, index, 1, [{ ...note, ...change(note) }]);
}

/** A length set by hand, which a new tempo then leaves alone. */
export function changeLength(melody: Melody, index: number, direction: 1 | -1): Melody {
  return changedNote(melody, index, (note) => ({ beats: stepLength(note.beats, direction), loose: false, edited: true }));
}

/** One quarter tone up or down; rests have no pitch to move. */
export function stepQuarter(melody: Melody, index: number, direction: 1 | -1): Melody {
  const note = melody.notes[index];
  if (!note || note.rest || !inRange(note.qIndex + direction)) return melody;
  return changedNote(melody, index, () => ({ qIndex: note.qIndex + direction, centsOffset: 0 }));
}

export function toggleRest(melody: Melody, index: number): Melody {
  return changedNote(melody, index, (note) => {
    if (!note.rest) return { rest: true };
    return { rest: false, qIndex: inRange(note.qIndex) ? note.qIndex : defaultRestQIndex };
  });
}

export function fitsRange(melody: Melody, octaves: number): boolean {
  const pitched = melody.notes.filter((n) => !n.rest);
  return pitched.length > 0 && pitched.every((n) => inRange(n.qIndex + octaves * stepsPerOctave));
}

export function shiftOctaves(melody: Melody, octaves: number): Melody {
  if (!fitsRange(melody, octaves)) return melody;
  const steps = octaves * stepsPerOctave;
  return { ...melody, notes: melody.notes.map((note) => ({ ...note, qIndex: note.qIndex + steps })) };
}
