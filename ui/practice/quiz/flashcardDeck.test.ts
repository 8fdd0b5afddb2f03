import { describe, expect, it } from 'vitest';
import type { FlashcardsExercise } from '../curriculum/types';
import { shippedUnitFiles } from '../curriculum/shippedContent';
import { flashcardDeck, flashcardReviewId, playableNotes } from './flashcardDeck';

function shipped(id: string): FlashcardsExercise {
  const exercise = shippedUnitFiles.flatMap((u) => u.exercises).find((e) => e.id === id);
  if (exercise?.type !== 'flashcards') throw new Error(`no flashcards ${id}`);
  return exercise;
}

const ids = (cards: { id: string }[]) => cards.map((c) => c.id);

describe('flashcardDeck', () => {
  const intervals = shipped('u0-e3-interval-flashcards');

  it.each([
    ['oud', ['c1', 'c2', 'c3', 'c4']],
    ['violin', ['c3', 'c4', 'v1', 'v2', 'v3']],
    ['qanun', ['c3', 'c4']],
  ])('shows the %s its own cards', (instrument, expected) => {
    expect(ids(flashcardDeck(intervals, instrument, () => true))).toEqual(expected);
  });

  it('keeps only the due cards, and all of them when none is due', () => {
    const due = new Set([flashcardReviewId(intervals.id, 'c2'), flashcardReviewId(intervals.id, 'v1')]);
    expect(ids(flashcardDeck(intervals, 'oud', (id) => due.has(id)))).toEqual(['c2']);
    expect(ids(flashcardDeck(intervals, 'oud', () => false))).toEqual(['c1', 'c2', 'c3', 'c4']);
  });

  it('schedules a card under its exercise', () => {
    expect(flashcardReviewId('u0-e6-accidental-flashcards', 'c3')).toBe('u0-e6-accidental-flashcards/c3');
  });
});

describe('playableNotes', () => {
  it.each([
    [['E4', 'Ed4'], [128, 127]],
    [['C4', 'H4', 'D4'], [120]],
    [[], []],
  ])('%j', (names, expected) => {
    expect(playableNotes(names)).toEqual(expected);
  });
});
