import { describe, expect, it } from 'vitest';
import type { LessonStatus } from '../store/progressStore';
import { exerciseBadgeTone, isPassedScore, lessonBadge, lessonStates, statusOnOpen } from './progressRules';
import type { Lesson } from './types';

const lessons = ['a', 'b', 'c'].map((id, i): Lesson => ({ id, unit: 'u', no: i + 1, titleAr: id, cards: [], exercises: [] }));

describe('lessonStates', () => {
  it.each<[string, Record<string, LessonStatus>, boolean[]]>([
    ['nothing done: only the first is open', {}, [false, true, true]],
    ['first done: the second opens', { a: 'done' }, [false, false, true]],
    ['first only started: the second stays locked', { a: 'inProgress' }, [false, true, true]],
    ['a later lesson done alone opens only the one after it', { b: 'done' }, [false, true, false]],
  ])('%s', (_name, statuses, locked) => {
    const states = lessonStates(lessons, (id) => statuses[id] ?? 'todo');
    expect(states.map((s) => s.locked)).toEqual(locked);
    expect(states.map((s) => s.status)).toEqual(lessons.map((l) => statuses[l.id] ?? 'todo'));
  });
});

describe('lessonBadge', () => {
  it.each([
    [{ status: 'done', locked: true }, 'journey.status.done', 'done', true],
    [{ status: 'inProgress', locked: true }, 'journey.status.locked', 'locked', false],
    [{ status: 'inProgress', locked: false }, 'journey.status.inProgress', 'active', false],
    [{ status: 'todo', locked: false }, 'journey.status.todo', 'todo', false],
  ] as const)('%o', (state, key, tone, tick) => {
    expect(lessonBadge(state)).toEqual({ key, tone, tick });
  });
});

describe('status and scores', () => {
  it('opening starts a new lesson and leaves others alone', () => {
    expect(['todo', 'inProgress', 'done'].map((s) => statusOnOpen(s as LessonStatus))).toEqual(['inProgress', 'inProgress', 'done']);
  });

  it('passes at 75', () => {
    expect([undefined, 74, 75, 100].map((best) => isPassedScore(best))).toEqual([false, false, true, true]);
    expect([75, 99, 100].map((best) => isPassedScore(best, 100))).toEqual([false, false, true]);
    expect([74, 75].map(exerciseBadgeTone)).toEqual(['active', 'done']);
  });
});
