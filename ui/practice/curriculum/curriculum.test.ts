import { describe, expect, it, vi } from 'vitest';
import { setNumeralMode } from '../../model/arabicText';
import { createCurriculum, exerciseVerb, loadCurriculum } from './curriculum';
import { curriculum } from './shippedContent';
import type { Lesson, UnitFile } from './types';
import { isVisible } from './visibility';

const lesson = (id: string, no: number, patch: Partial<Lesson> = {}): Lesson =>
  ({ id, unit: 'u', no, titleAr: id, cards: [], exercises: [], ...patch });

describe('loadCurriculum', () => {
  it('sorts units by id and lessons by number, keeping file order for equal numbers', () => {
    const files: UnitFile[] = [
      { id: 'unit1', titleAr: 'ب', subtitleAr: '', exercises: [], lessons: [lesson('x', 1)] },
      {
        id: 'unit0', titleAr: 'أ', subtitleAr: '', exercises: [], practice: [{ id: 's', titleAr: 'م', items: [] }],
        lessons: [lesson('c', 7), lesson('a', 6), lesson('b', 2), lesson('a-violin', 6), lesson('d', 6)],
      },
    ];
    const units = loadCurriculum(files, () => undefined);
    expect(units.map((u) => u.id)).toEqual(['unit0', 'unit1']);
    expect(units[0].lessons.map((l) => l.id)).toEqual(['b', 'a', 'a-violin', 'd', 'c']);
    expect(units[1].practice).toEqual([]);
    expect(files[1].lessons[0].id).toBe('c');
  });

  it('reports a broken unit and still loads it', () => {
    const log = vi.fn();
    const units = loadCurriculum([{ id: 'u', titleAr: 'أ', subtitleAr: '', exercises: [], lessons: [lesson('l', 1, { exercises: ['nope'] })] }], log);
    expect(units).toHaveLength(1);
    expect(log).toHaveBeenCalledExactlyOnceWith('مشاكل في المحتوى:\n[u] الدرس l يشير إلى تمرين غير موجود: nope');
  });
});

describe('isVisible', () => {
  it.each([
    [{}, 'qanun', true],
    [{ instruments: ['oud', 'oud6'] }, 'oud6', true],
    [{ instruments: ['oud', 'oud6'] }, 'violin', false],
    [{ devOnly: true }, 'oud', false],
    [{ devOnly: true, instruments: ['oud'] }, 'oud', false],
    [{ instruments: [] }, 'oud', false],
  ])('%o for %s → %s', (item, instrumentId, shown) => {
    expect(isVisible(item, instrumentId)).toBe(shown);
  });
});

describe('the shipped unit per instrument', () => {
  const shared = ['u0-l1-staff', 'u0-l2-registers', 'u0-l3-intervals', 'u0-l4-major-scale', 'u0-l5-accidentals'];
  const tail = ['u0-l8-rhythm', 'u0-l9-eastern-names', 'u0-l10-rast'];

  it.each([
    ['oud', ['u0-l6-fretboard', 'u0-l7-first-play']],
    ['oud6', ['u0-l6-fretboard', 'u0-l7-first-play']],
    ['violin', ['u0-l6v-violin-strings', 'u0-l7v-violin-first-play']],
    ['voice', ['u0-l6s-voice-range', 'u0-l7s-voice-sikah']],
    ['qanun', ['u0-l6q-course-map']],
  ])('the journey for %s lists its own lessons between 5 and 8', (instrumentId, own) => {
    const unit0 = curriculum.units.find((u) => u.id === 'unit0')!;
    expect(curriculum.unitLessonsFor(unit0, instrumentId).map((l) => l.id)).toEqual([...shared, ...own, ...tail]);
  });

  it.each([
    ['oud', 'u0-l9-eastern-names', ['u0-e11-eastern-flashcards', 'u0-e12-find-sikah']],
    ['violin', 'u0-l9-eastern-names', ['u0-e11-eastern-flashcards', 'u0-e12v-find-sikah']],
    ['qanun', 'u0-l9-eastern-names', ['u0-e11-eastern-flashcards']],
    ['voice', 'u0-l10-rast', []],
  ])('%s sees the exercises of %s', (instrumentId, lessonId, expected) => {
    expect(curriculum.exercisesOf(curriculum.lessonById(lessonId)!, instrumentId).map((e) => e.id)).toEqual(expected);
  });

  it.each([
    ['oud', ['concept', 'table', 'tree', 'concept']],
    ['violin', ['concept', 'tree', 'table', 'concept']],
    ['qanun', ['concept', 'tree']],
    ['voice', ['concept', 'tree']],
  ])('%s sees its cards of the intervals lesson', (instrumentId, types) => {
    expect(curriculum.cardsOf(curriculum.lessonById('u0-l3-intervals')!, instrumentId).map((c) => c.type)).toEqual(types);
  });

  it.each([
    ['oud', ['u0-e7-fretboard-quiz', 'u0-e4-write-re-major', 'u0-e5-write-la-major', 'u0-e8-play-do-major', 'u0-e9-play-sol-major']],
    ['violin', ['u0-e7v-violin-quiz', 'u0-e4-write-re-major', 'u0-e5-write-la-major', 'u0-e8v-play-do-major', 'u0-e9v-play-sol-major']],
    ['qanun', ['u0-e4-write-re-major', 'u0-e5-write-la-major']],
  ])('the practice set for %s', (instrumentId, expected) => {
    const set = curriculum.units[0].practice[0];
    expect(curriculum.practiceItemsOf(set, instrumentId).map((i) => i.exercise)).toEqual(expected);
  });

  it('finds the lesson of an exercise, and nothing for an unknown id', () => {
    expect(curriculum.lessonOfExercise('u0-e12v-find-sikah')?.id).toBe('u0-l9-eastern-names');
    expect(curriculum.lessonOfExercise('nope')).toBeUndefined();
    expect(curriculum.exerciseById('nope')).toBeUndefined();
    expect(curriculum.lessonById('nope')).toBeUndefined();
  });

  it('keeps the settings of the play exercises', () => {
    const e10 = curriculum.exerciseById('u0-e10-play-do-major-metronome');
    expect(e10).toMatchObject({ type: 'play', scaleId: 'major_do', octaveShift: -1, direction: 'ascending', metronome: { bpm: 60, beatsPerNote: 2 }, passScore: 70 });
    expect(curriculum.exerciseById('u0-e13q-play-jins-rast')).toMatchObject({ jinsId: 'rast', jinsTonic: 'C4', mandalPreset: [{ course: 'مي القرار', shift: -1 }] });
  });
});

describe('createCurriculum', () => {
  it('drops unknown and hidden exercise ids from a lesson', () => {
    const c = createCurriculum([{
      id: 'u', titleAr: '', subtitleAr: '', practice: [],
      lessons: [lesson('l', 1, { exercises: ['a', 'gone', 'b', 'dev'] })],
      exercises: [
        { id: 'a', type: 'write', titleAr: 'أ', scaleId: 'major_do' },
        { id: 'b', type: 'write', titleAr: 'ب', scaleId: 'major_do', instruments: ['violin'] },
        { id: 'dev', type: 'write', titleAr: 'ج', scaleId: 'major_do', devOnly: true },
      ],
    }]);
    expect(c.exercisesOf(c.lessonById('l')!, 'oud').map((e) => e.id)).toEqual(['a']);
    expect(c.exercisesFor('violin').map((e) => e.id)).toEqual(['a', 'b']);
  });
});

describe('exerciseVerb', () => {
  it.each([['play', 'اعزف'], ['write', 'اكتب'], ['flashcards', 'احفظ'], ['fretboard-quiz', 'احفظ']] as const)('%s → %s', (type, verb) => {
    expect(exerciseVerb(type)).toBe(verb);
  });
});

describe('the shipped curriculum in the chosen digits', () => {
  const intervals = () => curriculum.units.flatMap((u) => u.lessons).find((l) => l.subtitleAr?.includes('تون،'));
  it.each([
    { mode: 'arabic' as const, subtitle: '١ تون، ١/٢ تون، ٣/٤ تون' },
    { mode: 'western' as const, subtitle: '1 تون، 1/2 تون، 3/4 تون' },
  ])('reads the lesson texts in $mode digits and leaves ids and note names alone', ({ mode, subtitle }) => {
    setNumeralMode(mode);
    try {
      const lesson = intervals();
      expect(lesson?.subtitleAr).toBe(subtitle);
      expect(curriculum.lessonById(lesson?.id ?? '')?.id).toBe(lesson?.id);
      const cards = curriculum.units.flatMap((u) => u.exercises).flatMap((e) => ('cards' in e && e.cards) || []);
      expect(cards.some((card) => card.frontAr.includes('(\u2066C4\u2069)'))).toBe(true);
    } finally {
      setNumeralMode('arabic');
    }
  });
});
