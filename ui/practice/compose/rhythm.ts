// From measured notes to a written rhythm: rests from gaps, beat values from lengths, and triplets
// where three notes fill one value more evenly than plain values would.
// Exports: fallbackBpm, quantise, requantise, findTriplets, tripletGroups.

import type { PlayedNote } from '../grading/segmenter';
import { estimateTempo } from './tempo';
import { type Melody, type MelodyNote, nearestBeatValue, quantiseLength } from './melody';

/** The tempo written when none is given and none can be guessed. */
export const fallbackBpm = 90;

const tripletSpans: readonly number[] = [0.5, 1, 2];
const spanTolerance = 0.15;
// Triplets must fit clearly better than plain values, or a plain rhythm would be rewritten.
const tripletAdvantage = 0.7;

function writtenNote(note: PlayedNote): MelodyNote {
  return {
    qIndex: note.qIndex, centsOffset: note.centsOffset, seconds: note.tEnd - note.tStart,
    tStart: note.tStart, tEnd: note.tEnd, beats: 0, rest: false, confidence: note.conf, loose: false, edited: false,
  };
}

function gapRest(previous: PlayedNote, next: PlayedNote): MelodyNote {
  return {
    qIndex: previous.qIndex, centsOffset: 0, seconds: next.tStart - previous.tEnd,
    tStart: previous.tEnd, tEnd: next.tStart, beats: 0, rest: true, confidence: 1, loose: false, edited: false,
  };
}

function withoutTuplet(note: MelodyNote): MelodyNote {
  const plain = { ...note };
  delete plain.tuplet;
  return plain;
}

/** The note with its beats and looseness taken afresh from its measured length. */
export function requantise(note: MelodyNote, beatSeconds: number): MelodyNote {
  return { ...withoutTuplet(note), ...quantiseLength(note.seconds, beatSeconds) };
}

/**
 * A gap of less than half a beat before the next note is no rest: a plucked string dies away, a
 * singer breathes or glides before the next note, and the note is written as long as it lasts
 * until the next one starts. A gap of half a beat or more stays a rest of its own.
 */
function heldToNext(note: PlayedNote, next: PlayedNote | undefined, beat: number): PlayedNote {
  if (!next || next.tStart - note.tEnd >= beat / 2 || next.tStart <= note.tEnd) return note;
  return { ...note, tEnd: next.tStart };
}

export function quantise(notes: readonly PlayedNote[], bpm: number | null): Melody {
  const tempo = bpm ?? estimateTempo(notes) ?? fallbackBpm;
  const beat = 60 / tempo;
  const written: MelodyNote[] = [];
  notes.forEach((note, i) => {
    const previous = notes[i - 1];
    if (previous && note.tStart - previous.tEnd >= beat / 2) written.push(gapRest(previous, note));
    written.push(writtenNote(heldToNext(note, notes[i + 1], beat)));
  });
  return { bpm: tempo, bpmGuessed: bpm === null, notes: findTriplets(written.map((n) => requantise(n, beat)), beat) };
}

function nearestSpan(total: number): number {
  let best = tripletSpans[0];
  for (const span of tripletSpans) if (Math.abs(total - span) < Math.abs(total - best)) best = span;
  return best;
}

/** The span three notes fill as a triplet, or none when plain values fit them about as well. */
function tripletSpan(lengths: readonly number[]): number | null {
  const total = lengths.reduce((a, b) => a + b, 0);
  const span = nearestSpan(total);
  if (Math.abs(total - span) / span > spanTolerance) return null;
  const tripletError = lengths.reduce((sum, a) => sum + Math.abs(a - span / 3), 0) / span;
  const plainError = lengths.reduce((sum, a) => sum + Math.abs(a - nearestBeatValue(a)), 0) / span;
  return tripletError < tripletAdvantage * plainError ? span : null;
}

/**
 * Marks triplets afresh. A note that loses its triplet mark and was not edited by hand takes its
 * plain beat value again, so no third of a beat is left standing without its bracket.
 */
export function findTriplets(notes: readonly MelodyNote[], beatSeconds: number): MelodyNote[] {
  const result = notes.map((note) => {
    if (!note.tuplet) return note;
    return note.edited ? withoutTuplet(note) : requantise(note, beatSeconds);
  });
  let i = 0;
  while (i + 2 < result.length) {
    const three = result.slice(i, i + 3);
    const span = three.some((n) => n.rest || n.edited) ? null : tripletSpan(three.map((n) => n.seconds / beatSeconds));
    if (span === null) {
      i += 1;
      continue;
    }
    for (let k = i; k < i + 3; k++) result[k] = { ...result[k], beats: span / 3, loose: false, tuplet: 3 };
    i += 3;
  }
  return result;
}

const isTripletValue = (beats: number): boolean => tripletSpans.some((span) => Math.abs(beats - span / 3) < 1e-9);

/**
 * Marks the triplets of a melody read back from the store, which keeps their beats (a third of
 * half a beat, a beat or two beats, values no plain note takes) but no mark: three pitched notes
 * in a row holding the same such value are one triplet.
 */
export function markStoredTriplets(notes: readonly MelodyNote[]): MelodyNote[] {
  const result = [...notes];
  let i = 0;
  while (i + 2 < result.length) {
    const three = result.slice(i, i + 3);
    if (three.every((n) => !n.rest && isTripletValue(n.beats) && Math.abs(n.beats - three[0].beats) < 1e-9)) {
      for (let k = i; k < i + 3; k++) result[k] = { ...result[k], tuplet: 3 };
      i += 3;
    } else {
      i += 1;
    }
  }
  return result;
}

/** Consecutive triplet notes, three at a time, as index triples for the staff. */
export function tripletGroups(notes: readonly { tuplet?: number }[]): [number, number, number][] {
  const groups: [number, number, number][] = [];
  let i = 0;
  while (i + 2 < notes.length) {
    if (notes[i].tuplet && notes[i + 1].tuplet && notes[i + 2].tuplet) {
      groups.push([i, i + 1, i + 2]);
      i += 3;
    } else {
      i += 1;
    }
  }
  return groups;
}
