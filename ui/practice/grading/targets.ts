// The notes a play exercise asks for, named as the student reads them, with the beat each is due
// on when the exercise runs with the metronome.
// Exports: TargetNote, TargetSource, countInBeats, targetsOf.

import { type NoteSource, notesOf } from '../../model/catalogues';
import { shortNoteLabel } from '../../model/notes';
import type { PlayExercise } from '../curriculum/types';

export interface TargetNote {
  qIndex: number;
  nameAr: string;
  latin: string;
  letter: number;
  /** Beats per note, with a metronome. */
  beats?: number;
  /** Seconds on the engine clock when the note is due, with a metronome. */
  tExpected?: number;
}

/** What of a play exercise decides its targets. */
export type TargetSource = NoteSource & Pick<PlayExercise, 'metronome'>;

/** Two bars of four beats are counted in before the first note. */
export const countInBeats = 8;

/** `t0` is the time of the take's first metronome tick; a take without ticks counts from 0. */
export function targetsOf(exercise: TargetSource, t0 = 0): TargetNote[] {
  const notes = notesOf(exercise);
  const tonic = notes[0]?.qIndex;
  const metronome = exercise.metronome;
  return notes.map((note, i) => {
    const target: TargetNote = {
      qIndex: note.qIndex,
      nameAr: shortNoteLabel(note, tonic),
      latin: note.latin,
      letter: note.letter,
    };
    if (!metronome) return target;
    const beat = 60 / metronome.bpm;
    return { ...target, beats: metronome.beatsPerNote, tExpected: t0 + countInBeats * beat + i * metronome.beatsPerNote * beat };
  });
}
