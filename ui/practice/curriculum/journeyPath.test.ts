import { describe, expect, it } from 'vitest';
import { createCurriculum } from './curriculum';
import { curriculum } from './shippedContent';
import { type Step, continueStep, journeySteps, lessonPlaces, stepAfter } from './journeyPath';
import type { LessonStatus } from '../store/progressStore';

/** Scores on the current instrument, and those reached only on another. */
const progressOf = (done: readonly string[], scores: Record<string, number> = {}, elsewhere: Record<string, number> = {}) => ({
  lessonStatus: (id: string): LessonStatus => (done.includes(id) ? 'done' : 'todo'),
  bestScore: (id: string) => scores[id],
  bestScoreOnAnyInstrument: (id: string) => {
    const known = [scores[id], elsewhere[id]].filter((score) => score !== undefined);
    return known.length > 0 ? Math.max(...known) : undefined;
  },
});

const idOf = (step: Step | undefined) => (step === undefined ? null : step.kind === 'lesson' ? step.lesson.id : step.exercise.id);

describe('lessonPlaces', () => {
  it.each([
    ['oud', 'u0-l8-rhythm', { unit: 1, lesson: 8 }],
    ['oud', 'u0-l10-rast', { unit: 1, lesson: 10 }],
    // The qanun has one lesson of its own where the ouds have two: no number is skipped.
    ['qanun', 'u0-l6q-course-map', { unit: 1, lesson: 6 }],
    ['qanun', 'u0-l8-rhythm', { unit: 1, lesson: 7 }],
    ['qanun', 'u0-l10-rast', { unit: 1, lesson: 9 }],
    ['voice', 'u0-l7s-voice-sikah', { unit: 1, lesson: 7 }],
    ['voice', 'u0-l8-rhythm', { unit: 1, lesson: 8 }],
  ])('%s: %s', (instrument, lesson, place) => {
    expect(lessonPlaces(curriculum, instrument).get(lesson)).toEqual(place);
  });

  it('numbers the units from one, and every visible lesson once within its unit, from one, without a gap', () => {
    for (const instrument of ['oud', 'violin', 'qanun', 'voice']) {
      const places = [...lessonPlaces(curriculum, instrument).values()];
      const units = [...new Set(places.map((p) => p.unit))];
      expect(units).toEqual(curriculum.units.map((_, i) => i + 1));
      for (const unit of units) {
        const numbers = places.filter((p) => p.unit === unit).map((p) => p.lesson);
        expect(numbers, `${instrument} unit ${unit}`).toEqual(numbers.map((_, i) => i + 1));
      }
    }
  });
});

describe('continueStep and stepAfter', () => {
  const steps = journeySteps(curriculum, 'oud');

  it.each([
    ['nothing done: the first lesson', progressOf([]), 'u0-l1-staff'],
    ['the first lesson done: its exercise', progressOf(['u0-l1-staff']), 'u0-e1-staff-flashcards'],
    ['its exercise tried but not passed: still it', progressOf(['u0-l1-staff'], { 'u0-e1-staff-flashcards': 60 }), 'u0-e1-staff-flashcards'],
    ['its exercise passed: the next lesson', progressOf(['u0-l1-staff'], { 'u0-e1-staff-flashcards': 75 }), 'u0-l2-registers'],
    ['a writing at 75 against its pass mark of 100: still it', progressOf(['u0-l1-staff', 'u0-l2-registers', 'u0-l3-intervals', 'u0-l4-major-scale'], {
      'u0-e1-staff-flashcards': 100, 'u0-e2-register-flashcards': 100, 'u0-e3-interval-flashcards': 100, 'u0-e4-write-re-major': 75,
    }), 'u0-e4-write-re-major'],
  ])('continue, %s', (_why, progress, expected) => {
    expect(idOf(continueStep(steps, progress))).toBe(expected);
  });

  it('continues nowhere once everything is done and passed', () => {
    const done = steps.filter((s) => s.kind === 'lesson').map((s) => s.lesson.id);
    const scores = Object.fromEntries(steps.flatMap((s) => (s.kind === 'exercise' ? [[s.exercise.id, 100]] : [])));
    expect(continueStep(steps, progressOf(done, scores))).toBeUndefined();
  });

  it.each([
    ['the next exercise of the same lesson', 'u0-e4-write-re-major', progressOf([], { 'u0-e4-write-re-major': 100 }), 'u0-e5-write-la-major'],
    // Staff writing passes only without a mistake: two mistakes (75) are not a pass there.
    ['a writing failed at 75 against its pass mark of 100: nothing', 'u0-e4-write-re-major', progressOf([], { 'u0-e4-write-re-major': 75 }), null],
    ['a play exercise passed at its own mark of 70', 'u0-e10-play-do-major-metronome', progressOf(['u0-l8-rhythm'], { 'u0-e10-play-do-major-metronome': 70 }), 'u0-l9-eastern-names'],
    ['an exercise failed: nothing', 'u0-e1-staff-flashcards', progressOf(['u0-l1-staff'], { 'u0-e1-staff-flashcards': 60 }), null],
    ['the next lesson, open once its lesson is done', 'u0-e1-staff-flashcards', progressOf(['u0-l1-staff'], { 'u0-e1-staff-flashcards': 100 }), 'u0-l2-registers'],
    ['while the next lesson is locked, where to continue', 'u0-e1-staff-flashcards', progressOf([], { 'u0-e1-staff-flashcards': 100 }), 'u0-l1-staff'],
    ['after the last exercise, where to continue', 'u0-e13-play-jins-rast', progressOf(['u0-l1-staff'], { 'u0-e13-play-jins-rast': 90 }), 'u0-e1-staff-flashcards'],
    ['an exercise not on this path: nothing', 'u0-e7v-violin-quiz', progressOf([], { 'u0-e7v-violin-quiz': 100 }), null],
  ])('after an exercise, %s', (_why, exercise, progress, expected) => {
    expect(idOf(stepAfter(steps, exercise, progress))).toBe(expected);
  });
});

describe('continueStep after a change of instrument', () => {
  // Lessons 1 to 7 done on the oud, every exercise on the way passed there.
  const ouds = ['u0-l1-staff', 'u0-l2-registers', 'u0-l3-intervals', 'u0-l4-major-scale', 'u0-l5-accidentals', 'u0-l6-fretboard', 'u0-l7-first-play'];
  const onTheOud = Object.fromEntries(journeySteps(curriculum, 'oud').flatMap((s) => (s.kind === 'exercise' ? [[s.exercise.id, 100]] : [])));
  // One lesson with knowledge and playing that every instrument sees.
  const shared = createCurriculum([{
    id: 'u', titleAr: '', subtitleAr: '', practice: [],
    lessons: [{ id: 'l', unit: 'u', no: 1, titleAr: 'د', cards: [], exercises: ['cards', 'write', 'play'] }],
    exercises: [
      { id: 'cards', type: 'flashcards', titleAr: 'ب', cards: [] },
      { id: 'write', type: 'write', titleAr: 'ك', scaleId: 'major_do', passScore: 100 },
      { id: 'play', type: 'play', titleAr: 'ع', notes: ['C4', 'D4'] },
    ],
  }]);

  it.each([
    ['the violin: on to its own first lesson, not back to the flashcards', journeySteps(curriculum, 'violin'), progressOf(ouds, {}, onTheOud), 'u0-l6v-violin-strings'],
    ['the voice: the same', journeySteps(curriculum, 'voice'), progressOf(ouds, {}, onTheOud), 'u0-l6s-voice-range'],
    ['flashcards and writing passed elsewhere count, playing does not', journeySteps(shared, 'violin'), progressOf(['l'], {}, { cards: 100, write: 100, play: 100 }), 'play'],
    ['writing below its own mark elsewhere does not count', journeySteps(shared, 'violin'), progressOf(['l'], {}, { cards: 100, write: 75 }), 'write'],
  ])('%s', (_why, steps, progress, expected) => {
    expect(idOf(continueStep(steps, progress))).toBe(expected);
  });
});
