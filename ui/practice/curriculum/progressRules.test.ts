import { describe, expect, it } from 'vitest';
import type { LessonStatus } from '../store/progressStore';
import { exerciseBadgeTone, isPassedScore, lessonBadge, lessonStates, statusOnOpen, unitProgress } from './progressRules';
import type { Lesson } from './types';

const lessons = ['a', 'b', 'c'].map((id, i): Lesson => ({ id, unit: 'u', no: i + 1, titleAr: id, cards: [], exercises: [] }));

describe('unitProgress', () => {
  const lesson = (id: string): Lesson => ({ id, unit: id[0], no: 1, titleAr: id, cards: [], exercises: [] });
  const units = [
    { id: 'u0', titleAr: 'أ', lessons: ['a1', 'a2'].map(lesson) },
    { id: 'u1', titleAr: 'ب', lessons: ['b1', 'b2', 'b3'].map(lesson) },
    { id: 'u2', titleAr: 'ج', lessons: [] },
    { id: 'u3', titleAr: 'د', lessons: ['d1'].map(lesson) },
  ];
  it.each<[string, string[], string | undefined, [number, string][]]>([
    ['nothing done: the student is in the first unit', [], 'u0', [[0, 'current'], [0, 'ahead'], [0, 'ahead']]],
    ["the first unit's lessons done but an exercise of it still to pass: still there", ['a1', 'a2'], 'u0', [[2, 'current'], [0, 'ahead'], [0, 'ahead']]],
    ['half of the second', ['a1', 'a2', 'b1'], 'u1', [[2, 'done'], [1, 'current'], [0, 'ahead']]],
    ['a unit showing no lesson is passed over', ['a1', 'a2', 'b1', 'b2', 'b3'], 'u3', [[2, 'done'], [3, 'done'], [0, 'current']]],
    ['nowhere to continue: everything done', ['a1', 'a2', 'b1', 'b2', 'b3', 'd1'], undefined, [[2, 'done'], [3, 'done'], [1, 'done']]],
  ])('%s', (_name, done, current, expected) => {
    const progress = unitProgress(units, (id) => (done.includes(id) ? 'done' : 'inProgress'), current);
    expect(progress.map((u) => u.unitId)).toEqual(['u0', 'u1', 'u3']);
    expect(progress.map((u) => [u.done, u.stage])).toEqual(expected);
    expect(progress.map((u) => u.total)).toEqual([2, 3, 1]);
  });
});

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
