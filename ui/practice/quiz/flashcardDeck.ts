// Which flashcards a round shows, and how a card's notes are played.
// Exports: flashcardReviewId, flashcardDeck, playableNotes, cardNoteMillis, cardNoteEveryMillis.

import { parseNote } from '../../model/notes';
import type { Flashcard, FlashcardsExercise } from '../curriculum/types';
import { isVisible } from '../curriculum/visibility';

export const cardNoteMillis = 620;
export const cardNoteEveryMillis = 710;

/** The review schedule keeps every card under its exercise, so equal card ids never collide. */
export function flashcardReviewId(exerciseId: string, cardId: string): string {
  return `${exerciseId}/${cardId}`;
}

/**
 * The cards due for review among those the instrument sees; when none is due the whole visible
 * deck, so a student who has just rated everything "easy" can still practise.
 */
export function flashcardDeck(exercise: FlashcardsExercise, instrumentId: string, isDue: (reviewId: string) => boolean): Flashcard[] {
  const visible = exercise.cards.filter((card) => isVisible(card, instrumentId));
  const due = visible.filter((card) => isDue(flashcardReviewId(exercise.id, card.id)));
  return due.length > 0 ? due : visible;
}

/** The card's notes up to the first one that cannot be read. */
export function playableNotes(names: readonly string[]): number[] {
  const indices: number[] = [];
  for (const name of names) {
    try {
      indices.push(parseNote(name).qIndex);
    } catch {
      break;
    }
  }
  return indices;
}
