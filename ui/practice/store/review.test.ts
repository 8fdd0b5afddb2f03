import { describe, expect, it } from 'vitest';
import { isDueAt, MAX_INTERVAL_DAYS, nextReview, type ReviewAnswer, type ReviewRecord } from './review';

const now = new Date('2026-03-01T12:00:00Z');
const DAY = 86_400_000;

function run(answers: ReviewAnswer[]): ReviewRecord[] {
  const out: ReviewRecord[] = [];
  let previous: ReviewRecord | undefined;
  for (const answer of answers) {
    previous = nextReview('c1', previous, answer, now);
    out.push(previous);
  }
  return out;
}

describe('nextReview', () => {
  it.each([
    ['good, good, easy, again', [1, 1, 2, 0] as ReviewAnswer[], [[1, 2.3, 0], [2.3, 2.3, 0], [5.52, 2.4, 0], [1, 2.2, 1]]],
    ['easy on a new card', [2] as ReviewAnswer[], [[3, 2.4, 0]]],
    ['ease stops at 2.8', [2, 2, 2, 2, 2, 2, 2] as ReviewAnswer[], [[3, 2.4, 0], [7.5, 2.5, 0], [19.5, 2.6, 0], [52.65, 2.7, 0], [147.42, 2.8, 0], [412.776, 2.8, 0], [1155.7728, 2.8, 0]]],
    ['ease stops at 1.3', [0, 0, 0, 0, 0, 0] as ReviewAnswer[], [[1, 2.1, 1], [1, 1.9, 2], [1, 1.7, 3], [1, 1.5, 4], [1, 1.3, 5], [1, 1.3, 6]]],
  ])('%s', (_name, answers, expected) => {
    const records = run(answers);
    records.forEach((record, i) => {
      const [interval, ease, lapses] = expected[i];
      expect(record.intervalDays).toBeCloseTo(interval, 9);
      expect(record.ease).toBeCloseTo(ease, 9);
      expect(record.lapses).toBe(lapses);
      expect(Date.parse(record.dueAt) - now.getTime()).toBeCloseTo(interval * DAY, 0);
      expect(record.cardId).toBe('c1');
    });
  });

  it('tells when a card is due', () => {
    const record = nextReview('c1', undefined, 1, now);
    expect(isDueAt(undefined, now)).toBe(true);
    expect(isDueAt(record, now)).toBe(false);
    expect(isDueAt(record, new Date(now.getTime() + DAY))).toBe(true);
  });

  const streak = (answer: ReviewAnswer, length: number) => Array<ReviewAnswer>(length).fill(answer);
  it.each<[string, ReviewAnswer[], number]>([
    // Uncapped, 24 right quiz answers reach about 4.9e8 days and 19 easy ratings about 1.2e8,
    // both past the largest date (1e8 days from 1970).
    ['24 right quiz answers', streak(1, 24), MAX_INTERVAL_DAYS],
    ['19 easy ratings', streak(2, 19), MAX_INTERVAL_DAYS],
    ['300 easy ratings', streak(2, 300), MAX_INTERVAL_DAYS],
    ['a long streak after a lapse', [...streak(1, 30), 0, ...streak(1, 30)], MAX_INTERVAL_DAYS],
    ['a long streak ended by a lapse', [...streak(2, 40), 0], 1],
    ['nine good answers stay uncapped', streak(1, 9), 2.3 ** 8],
  ])('%s keeps a due date that can be written', (_name, answers, lastInterval) => {
    const records = run(answers);
    for (const record of records) {
      expect(record.intervalDays).toBeLessThanOrEqual(MAX_INTERVAL_DAYS);
      expect(record.ease).toBeGreaterThanOrEqual(1.3);
      expect(record.ease).toBeLessThanOrEqual(2.8);
      // Dates keep whole milliseconds.
      expect(Math.abs(Date.parse(record.dueAt) - now.getTime() - record.intervalDays * DAY)).toBeLessThan(1);
    }
    expect(records.at(-1)!.intervalDays).toBeCloseTo(lastInterval, 6);
  });

  it.each<[string, Partial<ReviewRecord>, number, number]>([
    ['an interval past the cap', { intervalDays: 1e12, ease: 2.5 }, MAX_INTERVAL_DAYS, 2.5],
    ['an ease above its bound', { intervalDays: 10, ease: 1e300 }, 28, 2.8],
    ['an ease below its bound', { intervalDays: 10, ease: 0 }, 13, 1.3],
  ])('a stored record with %s is read within the bounds', (_name, stored, interval, ease) => {
    const previous = { cardId: 'c1', dueAt: now.toISOString(), lapses: 0, intervalDays: 0, ease: 2.3, ...stored };
    const record = nextReview('c1', previous, 1, now);
    expect(record.intervalDays).toBeCloseTo(interval, 9);
    expect(record.ease).toBe(ease);
    expect(() => new Date(record.dueAt).toISOString()).not.toThrow();
  });
});
