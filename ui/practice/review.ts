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

export function nextReview(cardId: string, previous: ReviewRecord | undefined, answer: ReviewAnswer, now: Date): ReviewRecord {
  let ease = previous?.ease ?? START_EASE;
  let lapses = previous?.lapses ?? 0;
  const lastInterval = previous?.intervalDays ?? 0;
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
