// What the journey and the lesson screen show for the student's progress: lesson locks and
// badges, passed practice items, exercise scores.
import type { LessonStatus } from '../store/progressStore';
import type { Lesson } from './types';

/** Best score at which a practice item counts as passed and an exercise badge turns "done". */
export const passMark = 75;

export type BadgeTone = 'done' | 'active' | 'locked' | 'todo';

export interface LessonState {
  lesson: Lesson;
  status: LessonStatus;
  locked: boolean;
}

/** A lesson is locked until the one before it in the visible list is done; the first never is. */
export function lessonStates(lessons: readonly Lesson[], statusOf: (lessonId: string) => LessonStatus): LessonState[] {
  return lessons.map((lesson, i) => ({
    lesson,
    status: statusOf(lesson.id),
    locked: i > 0 && statusOf(lessons[i - 1].id) !== 'done',
  }));
}

/** Where a unit stands for the student: all its lessons done, the one being learnt, or ahead. */
export type UnitStage = 'done' | 'current' | 'ahead';

export interface UnitProgress {
  unitId: string;
  titleAr: string;
  done: number;
  total: number;
  stage: UnitStage;
}

/**
 * Lessons done of each unit's shown lessons. The student is in the unit of the step to continue
 * with (every unit before it is finished, since that step is the first unfinished one); with no
 * such step everything is done. Units showing no lesson are left out.
 */
export function unitProgress(
  units: readonly { id: string; titleAr: string; lessons: readonly Lesson[] }[],
  statusOf: (lessonId: string) => LessonStatus,
  currentUnitId: string | undefined,
): UnitProgress[] {
  const shown = units.filter((u) => u.lessons.length > 0);
  const current = shown.findIndex((u) => u.id === currentUnitId);
  return shown.map((u, i) => ({
    unitId: u.id, titleAr: u.titleAr, done: u.lessons.filter((l) => statusOf(l.id) === 'done').length, total: u.lessons.length,
    stage: current < 0 || i < current ? 'done' : i === current ? 'current' : 'ahead',
  }));
}

/** The strings key and tone of a lesson card's badge. */
export function lessonBadge({ status, locked }: Pick<LessonState, 'status' | 'locked'>): { key: string; tone: BadgeTone; tick: boolean } {
  if (status === 'done') return { key: 'journey.status.done', tone: 'done', tick: true };
  if (locked) return { key: 'journey.status.locked', tone: 'locked', tick: false };
  if (status === 'inProgress') return { key: 'journey.status.inProgress', tone: 'active', tick: false };
  return { key: 'journey.status.todo', tone: 'todo', tick: false };
}

/** Opening a lesson starts it; a started or finished lesson keeps its status. */
export function statusOnOpen(status: LessonStatus): LessonStatus {
  return status === 'todo' ? 'inProgress' : status;
}

export const isPassedScore = (best: number | undefined, mark = passMark): boolean => best !== undefined && best >= mark;

export function exerciseBadgeTone(best: number): BadgeTone {
  return best >= passMark ? 'done' : 'active';
}
