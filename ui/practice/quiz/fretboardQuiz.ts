// The fingerboard quiz: where a note lies on the instrument, and what a tap on a place means.
// Exports: QuizPlace, QuizBoard, PlaceMark, TapAnswer, QuizOutcome, questionReviewId, questionNames,
// quizBoard, answerTap, quizOutcome, coursesFromTop.

import { localDigits } from '../../model/arabicText';
import {
  type Course, type Instrument, fiveCourseOud, noteAtPosition, oudPositionText, oudPositions, stopText, stopsOf,
} from '../../model/instruments';
import { type SpelledNote, defaultSpelling, solfegeWithAccidental, spellingsOf } from '../../model/notes';
import type { Tone } from '../../model/views/palette';
import { passMark } from '../curriculum/progressRules';
import { translate } from '../strings';

/** A place on either board: course index and half tones above the open course. */
export interface QuizPlace {
  course: number;
  step: number;
}

export interface QuizBoard {
  layout: 'dastan' | 'position';
  courses: readonly Course[];
  placesOf(qIndex: number): QuizPlace[];
  noteAt(place: QuizPlace): number;
  words(place: QuizPlace): string;
}

export interface PlaceMark extends QuizPlace {
  tone: Tone;
}

export interface TapAnswer {
  correct: boolean;
  notice: string;
  marks: PlaceMark[];
}

export function questionReviewId(exerciseId: string, question: SpelledNote): string {
  return `${exerciseId}/${question.latin}`;
}

/** Up to two spellings with at most a half-tone accidental: فا دييز / صول بيمول. */
export function questionNames(note: SpelledNote): string {
  return spellingsOf(note.qIndex)
    .filter((s) => Math.abs(s.accidental.q) <= 2)
    .slice(0, 2)
    .map(solfegeWithAccidental)
    .join(' / ');
}

/** Any oud is quizzed on the five courses the lessons teach; the violin on its own strings. */
export function quizBoard(instrument: Instrument): QuizBoard | null {
  if (instrument.layout === 'dastan') {
    return {
      layout: 'dastan',
      courses: fiveCourseOud,
      placesOf: (q) => oudPositions(q).map(({ course, dastan }) => ({ course, step: dastan })),
      noteAt: ({ course, step }) => noteAtPosition({ course, dastan: step }),
      words: ({ course, step }) => oudPositionText({ course, dastan: step }),
    };
  }
  if (instrument.layout === 'position') {
    return {
      layout: 'position',
      courses: instrument.courses,
      placesOf: (q) => stopsOf(q, instrument),
      noteAt: ({ course, step }) => instrument.courses[course].open + step * 2,
      words: (stop) => stopText(stop, instrument),
    };
  }
  return null;
}

export function answerTap(board: QuizBoard, question: SpelledNote, place: QuizPlace): TapAnswer {
  const tapped = board.noteAt(place);
  if (tapped === question.qIndex) {
    return {
      correct: true,
      notice: `✓ ${translate('exercise.correct')} — ${board.words(place)}`,
      marks: [{ ...place, tone: 'correct' }],
    };
  }
  const places = board.placesOf(question.qIndex);
  const where = places.map((p) => board.words(p)).join('، ');
  // Both notes by their full names: a bare "ري" for a tapped D sharp would teach a wrong name.
  const here = solfegeWithAccidental(defaultSpelling(tapped));
  return {
    correct: false,
    notice: `✗ ${translate('exercise.incorrect')} — ${here} هنا. ${solfegeWithAccidental(question)} في: ${where}`,
    marks: [...places.map((p): PlaceMark => ({ ...p, tone: 'ghost' })), { ...place, tone: 'wrong' }],
  };
}

export interface QuizOutcome {
  score: number;
  passed: boolean;
  text: string;
}

export function quizOutcome(correct: number, count: number): QuizOutcome {
  const score = Math.round((correct / count) * 100);
  const passed = score >= passMark;
  const tally = `${localDigits(String(correct))} من ${localDigits(String(count))}`;
  return { score, passed, text: passed ? `أحسنت — ${tally}` : `${tally} — أعد المحاولة` };
}

/** The drawings put the lowest course on the top row. */
export function coursesFromTop(board: QuizBoard): string {
  return `الأوتار من الأعلى: ${board.courses.map((c) => c.nameAr).join('، ')}`;
}
