// The figures of the progress screen, read from the store and the curriculum.
// Exports: ProgressTile, ExerciseRow, RecentAttempt, recentAttemptCount, progressTiles,
// exerciseRows, attemptTitle, recentAttempts, attemptDate.

import { localDigits } from '../../model/arabicText';
import type { Curriculum } from '../curriculum/curriculum';
import { exerciseVerb } from '../curriculum/curriculum';
import { type BadgeTone, exerciseBadgeTone } from '../curriculum/progressRules';
import type { Unit } from '../curriculum/types';
import { isVisible } from '../curriculum/visibility';
import { melodyOfExerciseId } from '../compose/fitToOud';
import type { Attempt, LessonStatus } from '../store/progressStore';
import { translate } from '../strings';

export const recentAttemptCount = 12;

const digits = (n: number) => localDigits(String(n));

export interface ProgressTile {
  value: string;
  labelKey: string;
}

export function progressTiles(input: {
  streak: number;
  lessonsDone: number;
  lessonsTotal: number;
  attempts: number;
  practiceSeconds: number;
}): ProgressTile[] {
  return [
    { value: digits(input.streak), labelKey: 'progress.streak' },
    { value: `${digits(input.lessonsDone)} / ${digits(input.lessonsTotal)}`, labelKey: 'progress.lessonsDone' },
    { value: digits(input.attempts), labelKey: 'progress.attempts' },
    { value: `${digits(Math.round(input.practiceSeconds / 60))} ${translate('progress.minutes')}`, labelKey: 'progress.practiceTime' },
  ];
}

/** Lessons marked done among those the instrument sees. */
export function lessonsDone(curriculum: Curriculum, instrumentId: string, statusOf: (lessonId: string) => LessonStatus): { done: number; total: number } {
  const lessons = curriculum.lessonsFor(instrumentId);
  return { done: lessons.filter((l) => statusOf(l.id) === 'done').length, total: lessons.length };
}

export interface ExerciseRow {
  id: string;
  verb: string;
  title: string;
  badge: string;
  tone: BadgeTone;
}

/** One row per exercise of the unit that the instrument sees, with its best score for it. */
export function exerciseRows(unit: Unit, instrumentId: string, bestScore: (exerciseId: string) => number | undefined): ExerciseRow[] {
  return unit.exercises.filter((e) => isVisible(e, instrumentId)).map((exercise) => {
    const best = bestScore(exercise.id);
    return {
      id: exercise.id,
      verb: exerciseVerb(exercise.type),
      title: exercise.titleAr,
      badge: best === undefined ? translate('progress.notYet') : `${digits(best)}٪`,
      tone: best === undefined ? 'todo' : exerciseBadgeTone(best),
    };
  });
}

export interface RecentAttempt {
  id: number;
  title: string;
  score: string;
  passed: boolean;
  date: string;
}

/** The day of an attempt in Arabic, with Arabic-Indic digits; an unreadable time is shown as stored. */
export function attemptDate(iso: string): string {
  const time = new Date(iso);
  if (Number.isNaN(time.getTime())) return iso;
  return time.toLocaleDateString('ar-u-nu-arab', { year: 'numeric', month: 'long', day: 'numeric' });
}

/**
 * What an attempt was at: a curriculum exercise by its title (by its id once the curriculum no
 * longer has it), a saved melody by its name, or a word saying the melody has been deleted.
 */
export function attemptTitle(exerciseId: string, exerciseTitle: (id: string) => string | undefined,
  melodyName: (melodyId: string) => string | undefined): string {
  const melodyId = melodyOfExerciseId(exerciseId);
  if (melodyId === undefined) return exerciseTitle(exerciseId) ?? exerciseId;
  return melodyName(melodyId) ?? translate('progress.deletedMelody');
}

/** The newest attempts first, of every instrument. */
export function recentAttempts(attempts: readonly Attempt[], titleOf: (exerciseId: string) => string): RecentAttempt[] {
  return attempts.slice(-recentAttemptCount).reverse().map((a) => ({
    id: a.id,
    title: titleOf(a.exerciseId),
    score: `${digits(a.score)}٪`,
    passed: a.passed,
    date: attemptDate(a.startedAt),
  }));
}
