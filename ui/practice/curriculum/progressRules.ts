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
