// Spaced review of flashcards and quiz questions: a simplified SM-2 with three answers.

export type ReviewAnswer = 0 | 1 | 2; // again, good, easy

export interface ReviewRecord {
  cardId: string;
  dueAt: string;
  intervalDays: number;
  ease: number;
  lapses: number;
}

const DAY_MS = 24 * 60 * 60 * 1000;
const MIN_EASE = 1.3;
const MAX_EASE = 2.8;
const START_EASE = 2.3;
// A hundred years: far beyond any useful review, and far inside the largest date, which a long
// streak of right answers would otherwise pass (its due date could then not be written at all).
export const MAX_INTERVAL_DAYS = 36_500;

function within(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

export function nextReview(cardId: string, previous: ReviewRecord | undefined, answer: ReviewAnswer, now: Date): ReviewRecord {
  // A stored record may come from an older run or a damaged file; it is read within the bounds.
  let ease = within(previous?.ease ?? START_EASE, MIN_EASE, MAX_EASE);
  let lapses = previous?.lapses ?? 0;
  const lastInterval = within(previous?.intervalDays ?? 0, 0, MAX_INTERVAL_DAYS);
  let intervalDays: number;
  if (answer === 0) {
    ease = Math.max(MIN_EASE, ease - 0.2);
    intervalDays = 1;
    lapses += 1;
  } else if (answer === 1) {
    intervalDays = lastInterval < 1 ? 1 : lastInterval * ease;
  } else {
    ease = Math.min(MAX_EASE, ease + 0.1);
    intervalDays = lastInterval < 1 ? 3 : lastInterval * ease;
  }
  intervalDays = Math.min(MAX_INTERVAL_DAYS, intervalDays);
  return {
    cardId,
    dueAt: new Date(now.getTime() + intervalDays * DAY_MS).toISOString(),
    intervalDays,
    ease,
    lapses,
  };
}

export function isDueAt(record: ReviewRecord | undefined, now: Date): boolean {
  if (!record) return true;
  const due = Date.parse(record.dueAt);
  return !(due > now.getTime());
}
