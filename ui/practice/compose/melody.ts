// The working form of a written melody: notes with quarter-tone pitches and beat values, and the
// rules that turn a measured length into a beat value.
// Exports: Source, sungSources, MelodyNote, Melody, SmoothingSummary, beatValues, lowestQIndex,
// highestQIndex, defaultRestQIndex, nearestBeatValue, quantiseLength, pitchedNotes, totalBeats.

import type { SmoothingReport } from './smoothing';

/** "oud" is whatever instrument is current; "voice" is humming, "song" singing with words. */
export type Source = 'oud' | 'voice' | 'song';
export const sungSources: readonly Source[] = ['voice', 'song'];

export interface MelodyNote {
  qIndex: number;
  centsOffset: number;
  /** Length as measured. */
  seconds: number;
  /** Capture times; absent for a melody read back from the store. */
  tStart?: number;
  tEnd?: number;
  beats: number;
  rest: boolean;
  confidence: number;
  /** The length lies far from its beat value. */
  loose: boolean;
  /** Changed by hand: a new tempo leaves its beats alone. */
  edited: boolean;
  tuplet?: 3;
}

export interface SmoothingSummary extends SmoothingReport {
  /** How many notes the plain transcription gives. */
  plainNotes: number;
}

export interface Melody {
  bpm: number;
  bpmGuessed: boolean;
  notes: MelodyNote[];
  smoothing?: SmoothingSummary;
}

export const beatValues: readonly number[] = [0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4];

/** The pitch range a melody may hold: 55 Hz to about 1209 Hz at 440 Hz. */
export const lowestQIndex = 66;
export const highestQIndex = 173;
/** Where a rest turned back into a note goes when its old pitch lies outside the range. */
export const defaultRestQIndex = 96;

// The loose test compares against a fraction of the value; a hair of slack keeps a length that
// sits exactly on the 20 % bound (0.6 s at 60 bpm against 0.5) from counting as loose.
const looseFraction = 0.2;
const slack = 1e-9;

/** The nearest beat value; the smaller wins a tie. */
export function nearestBeatValue(beats: number): number {
  let best = beatValues[0];
  for (const value of beatValues) {
    if (Math.abs(beats - value) < Math.abs(beats - best) - slack) best = value;
  }
  return best;
}

export function quantiseLength(seconds: number, beatSeconds: number): { beats: number; loose: boolean } {
  const measured = seconds / beatSeconds;
  const beats = nearestBeatValue(measured);
  return { beats, loose: Math.abs(measured - beats) > looseFraction * beats + slack };
}

export function pitchedNotes<N extends { rest: boolean }>(notes: readonly N[]): N[] {
  return notes.filter((note) => !note.rest);
}

export function totalBeats(notes: readonly { beats: number }[]): number {
  return notes.reduce((sum, note) => sum + note.beats, 0);
}
