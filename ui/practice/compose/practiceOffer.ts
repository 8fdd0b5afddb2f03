// What the melody-practice screen offers for a saved melody: the melody moved onto the oud unless
// the student asked to see it as written, the exercise built from it, and what to say when none
// can be built.
// Exports: PracticeOffer, practiceOffer, unplayableList.

import { defaultSpelling, solfegeWithAccidental } from '../../model/notes';
import type { PlayExercise } from '../curriculum/types';
import type { Melody as SavedMelody } from '../store/progressStore';
import { melodyExercise, octaveToFit, unplayableNotes, type Unplayable } from './fitToOud';
import type { Melody } from './melody';
import { fromStored } from './melodyForms';
import { shiftOctaves } from './melodyEdit';

export interface PracticeOffer {
  melody: Melody;
  /** Octaves the melody was moved by (0 when shown as written). */
  moved: number;
  /** A move that would put it on the oud, when it is shown as written and one exists. */
  couldMove: number | null;
  exercise: PlayExercise | null;
  /** Why no exercise could be built, when none could. */
  problem: 'tooWide' | 'tooShort' | null;
  unplayable: Unplayable[];
}

const listedUnplayable = 6;

export function practiceOffer(record: SavedMelody, asWritten: boolean): PracticeOffer {
  const written = fromStored(record);
  const fit = octaveToFit(written);
  const moved = !asWritten && fit !== null ? fit : 0;
  const melody = moved === 0 ? written : shiftOctaves(written, moved);
  const exercise = melodyExercise(record, melody);
  const unplayable = unplayableNotes(melody);
  let problem: PracticeOffer['problem'] = null;
  if (!exercise && unplayable.length === 0) problem = 'tooShort';
  else if (!exercise && fit === null) problem = 'tooWide';
  return { melody, moved, couldMove: moved === 0 && fit !== null && fit !== 0 ? fit : null, exercise, problem, unplayable };
}

/** The first few notes out of reach by their solfège, "…" when there are more. */
export function unplayableList(unplayable: readonly Unplayable[]): string {
  const names = unplayable.slice(0, listedUnplayable).map((u) => solfegeWithAccidental(defaultSpelling(u.qIndex)));
  return names.join('، ') + (unplayable.length > listedUnplayable ? '…' : '');
}
