// The fingerboard quiz: tap where the note is played; wrong answers show every right place.
import { type ReactNode, useEffect, useMemo, useRef, useState } from 'react';
import { type Instrument, instrumentById } from '../../model/instruments';
import { type SpelledNote, parseNote } from '../../model/notes';
import { localDigits } from '../../model/arabicText';
import { InstrumentDrawing } from '../../model/views/InstrumentDrawing';
import { OudDrawing } from '../../model/views/OudDrawing';
import type { FretboardQuizExercise as QuizRecord } from '../curriculum/types';
import { progressStore } from '../store/progressStore';
import { useSettings } from '../widgets/useStore';
import { translate } from '../strings';
import {
  type PlaceMark, type QuizBoard, type QuizOutcome, type QuizPlace, type TapAnswer,
  answerTap, coursesFromTop, questionNames, questionReviewId, quizBoard, quizOutcome,
} from './fretboardQuiz';
import './quiz.css';

const digits = (n: number) => localDigits(String(n));

export function FretboardQuizExercise({ exercise }: { exercise: QuizRecord }) {
  const instrument = instrumentById(useSettings().instrumentId);
  const questions = useMemo(() => exercise.questions.map((q) => parseNote(q)), [exercise]);
  const board = quizBoard(instrument);
  if (questions.length === 0 || !board) return <div className="notice warning">{translate('error.noQuestions')}</div>;
  return <Quiz exercise={exercise} questions={questions} board={board} instrument={instrument} />;
}

function Quiz(props: { exercise: QuizRecord; questions: readonly SpelledNote[]; board: QuizBoard; instrument: Instrument }) {
  const { exercise, questions, board, instrument } = props;
  const [index, setIndex] = useState(0);
  const [correct, setCorrect] = useState(0);
  const [answer, setAnswer] = useState<TapAnswer | null>(null);
  const [outcome, setOutcome] = useState<QuizOutcome | null>(null);
  const startedAt = useRef(new Date().toISOString());
  const question = questions[index];
  const last = index + 1 === questions.length;

  const tap = (place: QuizPlace) => {
    if (answer) return;
    const tapped = answerTap(board, question, place);
    progressStore.gradeCard(questionReviewId(exercise.id, question), tapped.correct ? 1 : 0);
    setAnswer(tapped);
    const total = correct + (tapped.correct ? 1 : 0);
    setCorrect(total);
    if (!last) return;
    const result = quizOutcome(total, questions.length);
    progressStore.addAttempt({ exerciseId: exercise.id, startedAt: startedAt.current, score: result.score, passed: result.passed, verdicts: [] });
    setOutcome(result);
  };

  const next = () => {
    setIndex(index + 1);
    setAnswer(null);
  };

  const retry = () => {
    setIndex(0);
    setCorrect(0);
    setAnswer(null);
    setOutcome(null);
    startedAt.current = new Date().toISOString();
  };

  return (
    <div className="quiz fretboard-quiz">
      <div className="quiz-header">
        <span className="quiz-position">{`${digits(index + 1)} / ${digits(questions.length)}`}</span>
        <span className="quiz-score">{`${translate('exercise.score')}: ${digits(correct)}`}</span>
      </div>
      <section className="card question-card">
        <p className="muted">{exercise.promptAr ?? translate('exercise.tapPrompt')}</p>
        <div className="question-names">{questionNames(question)}</div>
        <div className="question-latin" dir="ltr">{question.latin}</div>
      </section>
      <section className="card board-card">
        <QuizDrawing board={board} instrument={instrument} marks={answer?.marks ?? []} onTap={answer ? undefined : tap} />
        <p className="muted small">{coursesFromTop(board)}</p>
      </section>
      {answer && (
        <AnswerArea>
          <div className={`notice ${answer.correct ? 'success' : 'warning'}`} data-answer={answer.correct ? 'correct' : 'wrong'}>
            {answer.notice}
          </div>
          {!last && <button type="button" onClick={next}>{`${translate('lesson.next')} ←`}</button>}
          {outcome && (
            <div className="quiz-outcome">
              <div className={`notice ${outcome.passed ? 'success' : 'warning'}`} data-outcome>{outcome.text}</div>
              <button type="button" className="primary" onClick={retry}>{translate('exercise.retry')}</button>
            </div>
          )}
        </AnswerArea>
      )}
    </div>
  );
}

/**
 * The answer and the way on, which appear under the board: brought into view, with focus on the
 * button, since the board itself may fill the window.
 */
function AnswerArea({ children }: { children: ReactNode }) {
  const area = useRef<HTMLDivElement>(null);
  useEffect(() => {
    area.current?.scrollIntoView({ block: 'nearest' });
    area.current?.querySelector('button')?.focus({ preventScroll: true });
  }, []);
  return <div ref={area} className="quiz-answer">{children}</div>;
}

function QuizDrawing(props: { board: QuizBoard; instrument: Instrument; marks: readonly PlaceMark[]; onTap?: (place: QuizPlace) => void }) {
  const { board, instrument, marks, onTap } = props;
  if (board.layout === 'dastan') {
    return (
      <OudDrawing
        courses={board.courses} marks={marks.map(({ course, step, tone }) => ({ course, dastan: step, tone }))}
        onCell={onTap && ((position) => onTap({ course: position.course, step: position.dastan }))}
      />
    );
  }
  return <InstrumentDrawing instrument={instrument} marks={marks} onCell={onTap && ((stop) => onTap(stop))} />;
}
