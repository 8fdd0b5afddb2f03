// The consistency check run on every unit at start-up. Problems are reported, never fatal: the
// content is used as it is, and each screen copes with what is missing.
import { ajnas, maqamat, scales, type NoteSource } from '../../model/catalogues';
import { courseIndexByName, instruments, liesOn, type Instrument } from '../../model/instruments';
import { parseNote } from '../../model/notes';
import type { Exercise, FretboardQuizExercise, PlayExercise, Unit } from './types';

const knownInstrument = (id: string): Instrument | undefined => instruments.find((i) => i.id === id);

function sourceProblems(source: NoteSource): string[] {
  const problems: string[] = [];
  if (source.scaleId !== undefined && !scales.some((s) => s.id === source.scaleId)) problems.push(`سلم غير معروف: ${source.scaleId}`);
  if (source.jinsId !== undefined && !ajnas.some((j) => j.id === source.jinsId)) problems.push(`جنس غير معروف: ${source.jinsId}`);
  if (source.maqamId !== undefined && !maqamat.some((m) => m.id === source.maqamId)) problems.push(`مقام غير معروف: ${source.maqamId}`);
  return problems;
}

function catalogueProblems(unit: Unit): string[] {
  const cardSources = unit.lessons.flatMap((l) => l.cards.filter((c) => c.type === 'staff'));
  const exerciseSources = unit.exercises.filter((e): e is PlayExercise | Extract<Exercise, { type: 'write' }> =>
    e.type === 'play' || e.type === 'write');
  return [...cardSources, ...exerciseSources].flatMap(sourceProblems);
}

function unknownInstruments(what: string, ids: readonly string[] | undefined): string[] {
  return (ids ?? []).filter((id) => !knownInstrument(id)).map((id) => `${what}: آلة غير معروفة: ${id}`);
}

function instrumentProblems(unit: Unit): string[] {
  const problems: string[] = [];
  for (const lesson of unit.lessons) {
    problems.push(...unknownInstruments(`الدرس ${lesson.id}`, lesson.instruments));
    lesson.cards.forEach((card, i) => problems.push(...unknownInstruments(`بطاقة ${i + 1} في ${lesson.id}`, card.instruments)));
  }
  for (const exercise of unit.exercises) {
    const flashcardIds = exercise.type === 'flashcards' ? exercise.cards.flatMap((c) => c.instruments ?? []) : [];
    problems.push(...unknownInstruments(`التمرين ${exercise.id}`, [...(exercise.instruments ?? []), ...new Set(flashcardIds)]));
  }
  return problems;
}

function quizProblems(quiz: FretboardQuizExercise, instrument: Instrument): string[] {
  return quiz.questions.flatMap((question) => {
    let qIndex: number;
    try {
      qIndex = parseNote(question).qIndex;
    } catch {
      return [`${quiz.id}: اسم نغمة غير مقروء: ${question}`];
    }
    return liesOn(qIndex, instrument) ? [] : [`${quiz.id}: ${question} لا تقع على ${instrument.theNameAr}`];
  });
}

function playProblems(play: PlayExercise, instrument: Instrument): string[] {
  const on = instrument.theNameAr;
  const problems: string[] = [];
  if (play.metronome && !instrument.audio.timingHonest && !play.devOnly) {
    problems.push(`${play.id}: إيقاع مضبوط على ${on}، وزمن النغمة لم يُقَس على هذه الآلة بعد`);
  }
  for (const { course, shift } of play.mandalPreset ?? []) {
    if (courseIndexByName(course, instrument) < 0) problems.push(`${play.id}: لا جوقة باسم ${course} على ${on}`);
    else if (!Number.isInteger(shift) || Math.abs(shift) > 3) problems.push(`${play.id}: عُرَب ${course} بمقدار ${shift} خارج المدى المعقول`);
  }
  for (const { course, dastan } of play.fingering ?? []) {
    if (courseIndexByName(course, instrument) < 0) problems.push(`${play.id}: لا وتر باسم ${course} على ${on}`);
    else if (!(dastan >= 0 && dastan <= instrument.maxStep)) problems.push(`${play.id}: الموضع ${dastan} خارج مدى ${on}`);
  }
  return problems;
}

function placeProblems(unit: Unit): string[] {
  return unit.exercises.flatMap((exercise) =>
    (exercise.instruments ?? []).flatMap((id) => {
      const instrument = knownInstrument(id);
      if (!instrument) return [];
      if (exercise.type === 'fretboard-quiz') return quizProblems(exercise, instrument);
      if (exercise.type === 'play') return playProblems(exercise, instrument);
      return [];
    }));
}

function referenceProblems(unit: Unit): string[] {
  const known = new Set(unit.exercises.map((e) => e.id));
  const reached = new Set([
    ...unit.lessons.flatMap((l) => l.exercises),
    ...unit.practice.flatMap((s) => s.items.map((i) => i.exercise)),
  ]);
  return [
    ...unit.exercises.filter((e) => !e.devOnly && !reached.has(e.id)).map((e) => `تمرين لا يصل إليه أحد: ${e.id}`),
    ...unit.lessons.flatMap((l) => l.exercises.filter((id) => !known.has(id))
      .map((id) => `الدرس ${l.id} يشير إلى تمرين غير موجود: ${id}`)),
    ...unit.practice.flatMap((s) => s.items.filter((i) => !known.has(i.exercise))
      .map((i) => `مجموعة التمارين ${s.id} تشير إلى تمرين غير موجود: ${i.exercise}`)),
  ];
}

/** Every problem of the unit, each line prefixed with the unit's id. */
export function checkUnit(unit: Unit): string[] {
  return [
    ...catalogueProblems(unit),
    ...instrumentProblems(unit),
    ...placeProblems(unit),
    ...referenceProblems(unit),
  ].map((line) => `[${unit.id}] ${line}`);
}

/** All of a unit's problems in one report, so one bad file reads as one message. */
export function reportProblems(problems: readonly string[], log: (text: string) => void = console.warn): void {
  if (problems.length > 0) log(['مشاكل في المحتوى:', ...problems].join('\n'));
}
