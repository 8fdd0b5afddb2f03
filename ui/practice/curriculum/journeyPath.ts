// The journey as one path: each visible lesson followed by its exercises, in the order the
// student meets them, with the numbers the student sees (units and lessons counted from one
// among what this instrument shows, so no number is skipped). Where to go on from here, and
// after an exercise, is read off this path.
// Exports: LessonPlace, Step, Progress, lessonPlaces, journeySteps, continueStep, stepAfter.

import type { Curriculum } from './curriculum';
import { isPassedScore } from './progressRules';
import type { Exercise, ExerciseType, Lesson } from './types';
import type { LessonStatus } from '../store/progressStore';

export interface LessonPlace {
  unit: number;
  lesson: number;
}

export type Step = { kind: 'lesson'; lesson: Lesson } | { kind: 'exercise'; exercise: Exercise; lesson: Lesson };

export interface Progress {
  lessonStatus: (lessonId: string) => LessonStatus;
  /** On the current instrument. */
  bestScore: (exerciseId: string) => number | undefined;
  /** On whichever instrument it was reached. */
  bestScoreOnAnyInstrument: (exerciseId: string) => number | undefined;
}

/** The unit and lesson numbers shown for each visible lesson. */
export function lessonPlaces(curriculum: Curriculum, instrumentId: string): Map<string, LessonPlace> {
  const places = new Map<string, LessonPlace>();
  const shownUnits = curriculum.units.map((unit) => curriculum.unitLessonsFor(unit, instrumentId)).filter((l) => l.length > 0);
  shownUnits.forEach((lessons, u) => lessons.forEach((lesson, l) => places.set(lesson.id, { unit: u + 1, lesson: l + 1 })));
  return places;
}

export function journeySteps(curriculum: Curriculum, instrumentId: string): Step[] {
  return curriculum.lessonsFor(instrumentId).flatMap((lesson): Step[] => [
    { kind: 'lesson', lesson },
    ...curriculum.exercisesOf(lesson, instrumentId).map((exercise): Step => ({ kind: 'exercise', exercise, lesson })),
  ]);
}

/**
 * Flashcards and staff writing ask what the student knows, not what the hands play: passed on one
 * instrument, they are passed on the next, and a student who changes instrument is sent on to
 * what is new on it rather than back to the first lesson's flashcards.
 */
const knowledgeTypes: ReadonlySet<ExerciseType> = new Set(['flashcards', 'write']);

/**
 * A lesson is finished when done; an exercise when its best score reaches its own pass mark, on
 * this instrument unless it asks only for knowledge.
 */
const finished = (step: Step, progress: Progress): boolean => {
  if (step.kind === 'lesson') return progress.lessonStatus(step.lesson.id) === 'done';
  const { id, type, passScore } = step.exercise;
  return isPassedScore(knowledgeTypes.has(type) ? progress.bestScoreOnAnyInstrument(id) : progress.bestScore(id), passScore);
};

/** The first lesson not done or exercise not passed; it is always open, since all before it are. */
export function continueStep(steps: readonly Step[], progress: Progress): Step | undefined {
  return steps.find((step) => !finished(step, progress));
}

/**
 * The step after an exercise on the path, once the exercise is passed (an exercise not yet passed
 * is itself the next step, so nothing points away from it); a lesson that its lock still keeps
 * shut gives way to where the student should continue instead.
 */
export function stepAfter(steps: readonly Step[], exerciseId: string, progress: Progress): Step | undefined {
  const at = steps.findIndex((step) => step.kind === 'exercise' && step.exercise.id === exerciseId);
  if (at < 0) return undefined;
  const here = steps[at];
  if (!finished(here, progress)) return undefined;
  const next = steps[at + 1];
  if (!next) return continueStep(steps, progress);
  const open = next.kind === 'exercise' || progress.lessonStatus(here.lesson.id) === 'done';
  return open ? next : continueStep(steps, progress);
}
