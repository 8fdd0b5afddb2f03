// The exercise of a room as this student plays it. A room takes members on different
// instruments, so its exercise may have been written for another one: the oud's scales, written
// an octave below the violin's lowest string, would leave a violinist half the notes out of reach.
// Exports: roomExercise, withinReach.

import { notesOf, transposeOctaves } from '../model/catalogues';
import { type Instrument, liesOn } from '../model/instruments';
import { noteNameText, parseNote } from '../model/notes';
import { curriculum } from '../practice/curriculum/shippedContent';
import type { PlayExercise } from '../practice/curriculum/types';
import { isVisible } from '../practice/curriculum/visibility';

/** Nearest first, up before down: a shift up an octave is the common case (oud to violin). */
const octaveShifts: readonly number[] = [0, 1, -1, 2, -2];

/** The exercise moved by the nearest whole octaves after which every note lies on the instrument; as written when none does. */
export function withinReach(exercise: PlayExercise, instrument: Instrument): PlayExercise {
  // A singer's range is the student's own, not the instrument's: nothing to check it against here.
  if (instrument.layout === 'none') return exercise;
  const notes = notesOf(exercise);
  const shift = octaveShifts.find((k) => notes.every((note) => liesOn(transposeOctaves(note, k).qIndex, instrument)));
  if (shift === undefined || shift === 0) return exercise;
  const listed = exercise.scaleId == null && exercise.jinsId == null && exercise.maqamId == null;
  // A listed source ignores `octaveShift`, so its notes themselves are moved.
  return listed && exercise.notes
    ? { ...exercise, notes: exercise.notes.map((text) => noteNameText(transposeOctaves(parseNote(text), shift))) }
    : { ...exercise, octaveShift: (exercise.octaveShift ?? 0) + shift };
}

/**
 * The room's exercise when this application has it as a play exercise, whichever instrument it
 * was written for; one written for another instrument is brought within reach of this one.
 */
export function roomExercise(exerciseId: string | undefined, instrument: Instrument): PlayExercise | undefined {
  const exercise = exerciseId === undefined ? undefined : curriculum.exerciseById(exerciseId);
  if (exercise?.type !== 'play' || exercise.devOnly) return undefined;
  return isVisible(exercise, instrument.id) ? exercise : withinReach(exercise, instrument);
}
