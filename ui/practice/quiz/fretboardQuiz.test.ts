import { describe, expect, it } from 'vitest';
import { instrumentById } from '../../model/instruments';
import { parseNote } from '../../model/notes';
import { answerTap, coursesFromTop, questionNames, questionReviewId, quizBoard, quizOutcome } from './fretboardQuiz';

const oudBoard = quizBoard(instrumentById('oud'))!;
const violinBoard = quizBoard(instrumentById('violin'))!;

describe('questionNames', () => {
  it.each([
    ['F#2', 'فا دييز / صول بيمول'],
    ['A3', 'لا'],
    ['C3', 'دو / سي دييز'],
    ['Bb2', 'لا دييز / سي بيمول'],
    ['Ed4', 'مي نصف بيمول'],
  ])('%s', (text, names) => {
    expect(questionNames(parseNote(text))).toBe(names);
  });

  it('schedules a question under its latin form', () => {
    expect(questionReviewId('u0-e7-fretboard-quiz', parseNote('F#2'))).toBe('u0-e7-fretboard-quiz/F♯2');
  });
});

describe('answerTap', () => {
  const a3 = parseNote('A3');

  it('accepts صول dastān 2 for A3', () => {
    expect(answerTap(oudBoard, a3, { course: 3, step: 2 })).toEqual({
      correct: true,
      notice: '✓ صحيح — وتر صول — دستان ٢',
      marks: [{ course: 3, step: 2, tone: 'correct' }],
    });
  });

  it('refuses ري dastān 2 for A3 and shows every place of A3 as a ghost', () => {
    expect(answerTap(oudBoard, a3, { course: 2, step: 2 })).toEqual({
      correct: false,
      notice: '✗ غير صحيح — مي هنا. لا في: وتر ري — دستان ٧، وتر صول — دستان ٢',
      marks: [
        { course: 2, step: 7, tone: 'ghost' },
        { course: 3, step: 2, tone: 'ghost' },
        { course: 2, step: 2, tone: 'wrong' },
      ],
    });
  });

  it.each([
    // A3 asked, D sharp 3 tapped on ري dastān 1.
    { question: 'A3', place: { course: 2, step: 1 }, notice: '✗ غير صحيح — ري دييز هنا. لا في: وتر ري — دستان ٧، وتر صول — دستان ٢' },
    // F sharp 2 asked, the open فا tapped.
    { question: 'F#2', place: { course: 0, step: 0 }, notice: '✗ غير صحيح — فا هنا. فا دييز في: وتر فا — دستان ١' },
    // E half-flat 3 asked, the half tone below it tapped, named by its default spelling.
    { question: 'Ed3', place: { course: 2, step: 1 }, notice: '✗ غير صحيح — ري دييز هنا. مي نصف بيمول في: وتر لا — بين الدستان ٦ والذي يليه، وتر ري — بين الدستان ١ والذي يليه' },
  ])('names the tapped $place and the asked $question with their accidentals', ({ question, place, notice }) => {
    expect(answerTap(oudBoard, parseNote(question), place).notice).toBe(notice);
  });

  it('reads violin stops in fingers', () => {
    expect(answerTap(violinBoard, parseNote('C4'), { course: 0, step: 5 }).notice).toBe('✓ صحيح — وتر صول — الإصبع ٣ — الموضع الأول');
    expect(answerTap(violinBoard, parseNote('D4'), { course: 0, step: 5 }).notice)
      .toBe('✗ غير صحيح — دو هنا. ري في: وتر صول — الإصبع ٤ — الموضع الأول، وتر ري مفتوح');
  });
});

describe('quizBoard', () => {
  it('quizzes any oud on five courses and has no board for the qanun or the voice', () => {
    expect(quizBoard(instrumentById('oud6'))!.courses).toHaveLength(5);
    expect(coursesFromTop(oudBoard)).toBe('الأوتار من الأعلى: فا، لا، ري، صول، دو');
    expect(coursesFromTop(violinBoard)).toBe('الأوتار من الأعلى: صول، ري، لا، مي');
    expect(quizBoard(instrumentById('qanun'))).toBeNull();
    expect(quizBoard(instrumentById('voice'))).toBeNull();
  });
});

describe('quizOutcome', () => {
  it.each([
    [7, 10, { score: 70, passed: false, text: '٧ من ١٠ — أعد المحاولة' }],
    [8, 10, { score: 80, passed: true, text: 'أحسنت — ٨ من ١٠' }],
    [3, 4, { score: 75, passed: true, text: 'أحسنت — ٣ من ٤' }],
    [2, 3, { score: 67, passed: false, text: '٢ من ٣ — أعد المحاولة' }],
  ])('%i of %i', (correct, count, expected) => {
    expect(quizOutcome(correct, count)).toEqual(expected);
  });
});
