// Putting a written melody under the hand on the oud: which notes the five-course oud cannot
// reach, which octave shift brings them all within reach, and the play exercise built from it.
// Exports: Unplayable, unplayableNotes, octaveToFit, melodyExerciseId, melodyOfExerciseId, melodyExercise.

import { easiestOudPosition, fiveCourseOud } from '../../model/instruments';
import { noteNameText, spellSequence } from '../../model/notes';
import { stepsPerOctave } from '../../model/pitch';
import type { Fingering, PlayExercise } from '../curriculum/types';
import type { Melody as SavedMelody } from '../store/progressStore';
import type { Melody } from './melody';

export interface Unplayable {
  index: number;
  qIndex: number;
  reason: 'tooLow' | 'tooHigh';
}

const lowestOpen = Math.min(...fiveCourseOud.map((course) => course.open));
const shiftsToTry: readonly number[] = [0, -1, 1, -2, 2, -3, 3];

export function unplayableNotes(melody: Melody, steps = 0): Unplayable[] {
  const out: Unplayable[] = [];
  melody.notes.forEach((note, index) => {
    const qIndex = note.qIndex + steps;
    if (note.rest || easiestOudPosition(qIndex)) return;
    out.push({ index, qIndex, reason: qIndex < lowestOpen ? 'tooLow' : 'tooHigh' });
  });
  return out;
}

/** The first shift in octaves, nearest first and down before up, after which every note lies on the oud. */
export function octaveToFit(melody: Melody): number | null {
  return shiftsToTry.find((octaves) => unplayableNotes(melody, octaves * stepsPerOctave).length === 0) ?? null;
}

/** The pitched notes with every rest's beats given to the note before it; a leading rest is dropped. */
function heldNotes(melody: Melody): { qIndex: number; beats: number }[] {
  const held: { qIndex: number; beats: number }[] = [];
  for (const note of melody.notes) {
    const last = held[held.length - 1];
    if (!note.rest) held.push({ qIndex: note.qIndex, beats: note.beats });
    else if (last) last.beats += note.beats;
  }
  return held;
}

function fingeringOf(qIndex: number): Fingering {
  const position = easiestOudPosition(qIndex);
  if (!position) throw new Error(`نغمة خارج زند العود: ${qIndex}`);
  return { course: fiveCourseOud[position.course].nameAr, dastan: position.dastan };
}

const melodyPrefix = 'melody:';

/** A melody's attempts are stored under this exercise id. */
export function melodyExerciseId(melodyId: string): string {
  return melodyPrefix + melodyId;
}

/** The saved melody an exercise id stands for, or undefined for a curriculum exercise. */
export function melodyOfExerciseId(exerciseId: string): string | undefined {
  return exerciseId.startsWith(melodyPrefix) ? exerciseId.slice(melodyPrefix.length) : undefined;
}

export function melodyExercise(record: Pick<SavedMelody, 'id' | 'nameAr'>, melody: Melody): PlayExercise | null {
  if (unplayableNotes(melody).length > 0) return null;
  const held = heldNotes(melody);
  if (held.length < 2) return null;
  const pitches = held.map((note) => note.qIndex);
  const meanBeats = held.reduce((sum, note) => sum + note.beats, 0) / held.length;
  const beatsPerNote = Math.round(meanBeats * 2) / 2 || 1;
  return {
    id: melodyExerciseId(record.id),
    type: 'play',
    titleAr: record.nameAr,
    notes: spellSequence(pitches).map(noteNameText),
    fingering: pitches.map(fingeringOf),
    metronome: { bpm: melody.bpm, beatsPerNote, optional: true },
  };
}
