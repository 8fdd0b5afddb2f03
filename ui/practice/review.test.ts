import { describe, expect, it } from 'vitest';
import { isDueAt, nextReview, type ReviewAnswer, type ReviewRecord } from './review';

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
});
