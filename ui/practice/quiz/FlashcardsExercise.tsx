// Flashcards: recall, reveal, rate; each rating feeds the review schedule.
import { useRef, useState } from 'react';
import { localDigits } from '../../model/arabicText';
import { instrumentById } from '../../model/instruments';
import { playMelody, playTone } from '../audio/bridge';
import type { Flashcard, FlashcardsExercise as FlashcardsRecord } from '../curriculum/types';
import { progressStore } from '../store/progressStore';
import type { ReviewAnswer } from '../store/review';
import { translate } from '../strings';
import { cardNoteEveryMillis, cardNoteMillis, flashcardDeck, flashcardReviewId, playableNotes } from './flashcardDeck';
import './quiz.css';

const ignore = () => undefined;

/** The Core plays the notes as one melody; without it the page's own tones are spaced by timers. */
async function playCardNotes(indices: readonly number[]): Promise<void> {
  const notes = indices.map((qIndex, i) => ({ qIndex, atMillis: i * cardNoteEveryMillis, millis: cardNoteMillis }));
  if (await playMelody(notes)) return;
  notes.forEach((note) => setTimeout(() => playTone(note.qIndex, note.millis).catch(ignore), note.atMillis));
}

const ratings: readonly { answer: ReviewAnswer; key: string; className?: string }[] = [
  { answer: 0, key: 'exercise.again', className: 'danger' },
  { answer: 1, key: 'exercise.good' },
  { answer: 2, key: 'exercise.easy', className: 'primary' },
];

export function FlashcardsExercise({ exercise }: { exercise: FlashcardsRecord }) {
  const instrumentId = instrumentById(progressStore.settings().instrumentId).id;
  const [deck] = useState(() => flashcardDeck(exercise, instrumentId, progressStore.isDue));
  const [position, setPosition] = useState(0);
  const [rated, setRated] = useState(0);
  const [revealed, setRevealed] = useState(false);
  // The last card has been rated: the round stops there, saying so, until the student starts another.
  const [roundDone, setRoundDone] = useState(false);
  const startedAt = useRef(new Date().toISOString());

  if (deck.length === 0) return <div className="notice warning">لا بطاقات في هذا التمرين</div>;
  const card = deck[position];

  const rate = (answer: ReviewAnswer) => {
    progressStore.gradeCard(flashcardReviewId(exercise.id, card.id), answer);
    setRated((n) => n + 1);
    setRevealed(false);
    if (position + 1 < deck.length) {
      setPosition(position + 1);
      return;
    }
    progressStore.addAttempt({ exerciseId: exercise.id, startedAt: startedAt.current, score: 100, passed: true, verdicts: [] });
    setRoundDone(true);
  };
  const startAgain = () => {
    startedAt.current = new Date().toISOString();
    setPosition(0);
    setRoundDone(false);
  };

  return (
    <div className="quiz flashcards">
      <div className="quiz-header">
        <span className="quiz-position">{`${localDigits(String(position + 1))} / ${localDigits(String(deck.length))}`}</span>
        <span className="muted">{`راجعت ${localDigits(String(rated))}`}</span>
      </div>
      {roundDone ? (
        <section className="card flashcard" data-round="done">
          <p className="flashcard-front" role="status">{`✓ ${translate('exercise.roundDone')}`}</p>
          <button type="button" className="primary" onClick={startAgain}>{translate('exercise.anotherRound')}</button>
        </section>
      ) : <FlashcardView card={card} revealed={revealed} onReveal={() => setRevealed(true)} onRate={rate} />}
    </div>
  );
}

function FlashcardView({ card, revealed, onReveal, onRate }: {
  card: Flashcard; revealed: boolean; onReveal: () => void; onRate: (answer: ReviewAnswer) => void;
}) {
  return (
    <section className="card flashcard" data-card-id={card.id}>
      <p className="flashcard-front">{card.frontAr}</p>
      {!revealed && (
        <button type="button" className="primary" onClick={onReveal}>{translate('exercise.reveal')}</button>
      )}
      {revealed && (
        <>
          <p className="flashcard-back">{card.backAr}</p>
          {card.notes && card.notes.length > 0 && (
            <button type="button" onClick={() => void playCardNotes(playableNotes(card.notes ?? []))}>
              {`▶ ${translate('exercise.hearCard')}`}
            </button>
          )}
          <div className="row wrap ratings">
            {ratings.map(({ answer, key, className }) => (
              <button type="button" key={answer} className={className} onClick={() => onRate(answer)}>{translate(key)}</button>
            ))}
          </div>
        </>
      )}
    </section>
  );
}
