// The curriculum as the screens ask for it: units sorted and checked once, then read through the
// visibility rule of the current instrument.
import { checkUnit, reportProblems } from './contentCheck';
import type { Card, Exercise, ExerciseType, Lesson, PracticeItem, PracticeSet, Unit, UnitFile } from './types';
import { isVisible } from './visibility';

const byNo = (a: Lesson, b: Lesson): number => a.no - b.no;

/** Lessons by number (a stable sort: equal numbers keep their file order), practice never absent. */
export function normaliseUnit(file: UnitFile): Unit {
  return { ...file, lessons: [...file.lessons].sort(byNo), practice: file.practice ?? [] };
}

/** The units sorted by id; each is checked, and its problems reported without stopping anything. */
export function loadCurriculum(files: readonly UnitFile[], log?: (text: string) => void): Unit[] {
  const units = files.map(normaliseUnit).sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  for (const unit of units) reportProblems(checkUnit(unit), log);
  return units;
}

const verbs: Partial<Record<ExerciseType, string>> = { play: 'اعزف', write: 'اكتب' };

/** The imperative shown on an exercise's chip. */
export function exerciseVerb(type: ExerciseType): string {
  return verbs[type] ?? 'احفظ';
}

export interface Curriculum {
  units: readonly Unit[];
  unitLessonsFor(unit: Unit, instrumentId: string): Lesson[];
  lessonsFor(instrumentId: string): Lesson[];
  exercisesFor(instrumentId: string): Exercise[];
  cardsOf(lesson: Lesson, instrumentId: string): Card[];
  exercisesOf(lesson: Lesson, instrumentId: string): Exercise[];
  practiceItemsOf(set: PracticeSet, instrumentId: string): PracticeItem[];
  lessonById(id: string): Lesson | undefined;
  exerciseById(id: string): Exercise | undefined;
  lessonOfExercise(exerciseId: string): Lesson | undefined;
}

export function createCurriculum(units: readonly Unit[]): Curriculum {
  const allLessons = units.flatMap((u) => u.lessons);
  const allExercises = units.flatMap((u) => u.exercises);
  const exerciseById = (id: string) => allExercises.find((e) => e.id === id);
  const unitLessonsFor = (unit: Unit, instrumentId: string) => unit.lessons.filter((l) => isVisible(l, instrumentId));

  return {
    units,
    unitLessonsFor,
    lessonsFor: (instrumentId) => units.flatMap((u) => unitLessonsFor(u, instrumentId)),
    exercisesFor: (instrumentId) => allExercises.filter((e) => isVisible(e, instrumentId)),
    cardsOf: (lesson, instrumentId) => lesson.cards.filter((c) => isVisible(c, instrumentId)),
    exercisesOf: (lesson, instrumentId) => lesson.exercises
      .map(exerciseById)
      .filter((e): e is Exercise => e !== undefined && isVisible(e, instrumentId)),
    practiceItemsOf: (set, instrumentId) => set.items.filter((item) => {
      const exercise = exerciseById(item.exercise);
      return exercise !== undefined && isVisible(exercise, instrumentId) && isVisible(item, instrumentId);
    }),
    lessonById: (id) => allLessons.find((l) => l.id === id),
    exerciseById,
    lessonOfExercise: (exerciseId) => allLessons.find((l) => l.exercises.includes(exerciseId)),
  };
}
