import { describe, expect, it } from 'vitest';
import { streakDays, totalPracticeSeconds, withPracticeTime, type PracticeSession } from './practiceLog';

const now = new Date('2026-03-10T00:30:00Z');

describe('withPracticeTime', () => {
  it.each([
    ['under a second is not practice', [], 0.6, []],
    ['rounds to whole seconds', [], 61.4, [{ date: '2026-03-10', seconds: 61 }]],
    ['adds to today', [{ date: '2026-03-10', seconds: 10 }], 2.5, [{ date: '2026-03-10', seconds: 13 }]],
    ['keeps other days', [{ date: '2026-03-09', seconds: 10 }], 5, [{ date: '2026-03-09', seconds: 10 }, { date: '2026-03-10', seconds: 5 }]],
    ['ignores a non-number', [], Number.NaN, []],
  ])('%s', (_name, sessions: PracticeSession[], seconds, expected) => {
    expect(withPracticeTime(sessions, seconds, now)).toEqual(expected);
  });
});

describe('streakDays', () => {
  const day = (date: string, seconds = 30): PracticeSession => ({ date, seconds });
  it.each([
    ['nothing', [], 0],
    ['today only', [day('2026-03-10')], 1],
    ['yesterday and the day before, not today', [day('2026-03-09'), day('2026-03-08')], 2],
    ['only two days ago', [day('2026-03-08')], 0],
    ['a gap ends the streak', [day('2026-03-10'), day('2026-03-09'), day('2026-03-07')], 2],
    ['days with zero seconds do not count', [day('2026-03-10', 0), day('2026-03-09')], 1],
    ['across a month end', [day('2026-03-01'), day('2026-02-28'), day('2026-02-27')], 0],
  ])('%s', (_name, sessions, expected) => {
    expect(streakDays(sessions, now)).toBe(expected);
  });

  it('follows the UTC date, not the local one', () => {
    expect(streakDays([day('2026-03-01'), day('2026-02-28')], new Date('2026-03-01T23:59:59Z'))).toBe(2);
    expect(totalPracticeSeconds([day('2026-03-01', 5), day('2026-03-02', 7)])).toBe(12);
  });
});
