import { describe, expect, it, vi } from 'vitest';
import { checkUnit, reportProblems } from './contentCheck';
import { shippedUnitFiles } from './shippedContent';
import { normaliseUnit } from './curriculum';
import type { Exercise, Lesson, Unit } from './types';

function lesson(patch: Partial<Lesson> = {}): Lesson {
  return { id: 'l1', unit: 'u', no: 1, titleAr: 'درس', cards: [], exercises: ['e1'], ...patch };
}

function unit(exercises: Exercise[], lessons: Lesson[] = [lesson()], practice: Unit['practice'] = []): Unit {
  return { id: 'u', titleAr: 'وحدة', subtitleAr: '', lessons, exercises, practice };
}

const flash: Exercise = { id: 'e1', type: 'flashcards', titleAr: 'بطاقات', cards: [] };

describe('checkUnit', () => {
  it('finds nothing wrong in the shipped units', () => {
    expect(shippedUnitFiles.length).toBeGreaterThan(0);
    for (const file of shippedUnitFiles) expect(checkUnit(normaliseUnit(file))).toEqual([]);
  });

  const cases: Array<[string, Unit, string[]]> = [
    ['unknown catalogue ids in cards and exercises',
      unit([flash, { id: 'e2', type: 'write', titleAr: 'اكتب', scaleId: 'major_mi' }],
        [lesson({ exercises: ['e1', 'e2'], cards: [{ type: 'staff', maqamId: 'hijazkar' }, { type: 'staff', jinsId: 'jiharkah', jinsTonic: 'D4' }] })]),
      ['[u] مقام غير معروف: hijazkar', '[u] جنس غير معروف: jiharkah', '[u] سلم غير معروف: major_mi']],
    ['unknown instruments on a lesson, a card and an exercise',
      unit([{ ...flash, instruments: ['lute'] }],
        [lesson({ instruments: ['oud', 'banjo'], cards: [{ type: 'concept', textAr: 'نص' }, { type: 'tree', rootAr: 'جذر', children: [], instruments: ['harp'] }] })]),
      ['[u] الدرس l1: آلة غير معروفة: banjo', '[u] بطاقة 2 في l1: آلة غير معروفة: harp', '[u] التمرين e1: آلة غير معروفة: lute']],
    ['quiz questions that do not parse or do not lie on the instrument',
      unit([flash, { id: 'q', type: 'fretboard-quiz', titleAr: 'احفظ', instruments: ['violin'], questions: ['G3', 'H9', 'C3'] }],
        [lesson({ exercises: ['e1', 'q'] })]),
      ['[u] q: اسم نغمة غير مقروء: H9', '[u] q: C3 لا تقع على الكمنجة']],
    ['a metronome where timing is not measured, unless the exercise is for development',
      unit([flash,
        { id: 'p', type: 'play', titleAr: 'اعزف', instruments: ['oud', 'violin'], scaleId: 'major_do', metronome: { bpm: 60, beatsPerNote: 1 } },
        { id: 'd', type: 'play', titleAr: 'اعزف', instruments: ['violin'], devOnly: true, scaleId: 'major_do', metronome: { bpm: 60, beatsPerNote: 1 } }],
      [lesson({ exercises: ['e1', 'p'] })]),
      ['[u] p: إيقاع مضبوط على الكمنجة، وزمن النغمة لم يُقَس على هذه الآلة بعد']],
    ['lever presets on unknown courses or out of range',
      unit([flash, {
        id: 'k', type: 'play', titleAr: 'اعزف', instruments: ['qanun'], notes: ['C4'],
        mandalPreset: [{ course: 'مي القرار', shift: -1 }, { course: 'مي العالي', shift: 1 }, { course: 'سي', shift: 1.5 }, { course: 'لا', shift: -4 }],
      }], [lesson({ exercises: ['e1', 'k'] })]),
      ['[u] k: لا جوقة باسم مي العالي على القانون', '[u] k: عُرَب سي بمقدار 1.5 خارج المدى المعقول', '[u] k: عُرَب لا بمقدار -4 خارج المدى المعقول']],
    ['fingerings on unknown courses or beyond the instrument',
      unit([flash, {
        id: 'f', type: 'play', titleAr: 'اعزف', instruments: ['oud'], notes: ['C3', 'D3', 'E3', 'F3'],
        fingering: [{ course: 'لا', dastan: 3 }, { course: 'مي', dastan: 0 }, { course: 'ري', dastan: 9.5 }, { course: 'ري', dastan: -1 }],
      }], [lesson({ exercises: ['e1', 'f'] })]),
      ['[u] f: لا وتر باسم مي على العود', '[u] f: الموضع 9.5 خارج مدى العود', '[u] f: الموضع -1 خارج مدى العود']],
    ['exercises nobody reaches, and references to missing exercises',
      unit([flash, { ...flash, id: 'lost' }, { ...flash, id: 'hidden', devOnly: true }],
        [lesson({ exercises: ['e1', 'ghost'] })],
        [{ id: 's1', titleAr: 'مجموعة', items: [{ verb: 'احفظ', exercise: 'phantom', textAr: 'نص' }] }]),
      ['[u] تمرين لا يصل إليه أحد: lost', '[u] الدرس l1 يشير إلى تمرين غير موجود: ghost', '[u] مجموعة التمارين s1 تشير إلى تمرين غير موجود: phantom']],
  ];

  it.each(cases)('%s', (_name, broken, expected) => {
    expect(checkUnit(broken)).toEqual(expected);
  });
});

describe('reportProblems', () => {
  it('writes every problem in one message under one head, and nothing when there are none', () => {
    const log = vi.fn();
    reportProblems([], log);
    expect(log).not.toHaveBeenCalled();
    reportProblems(['[u] أ', '[u] ب'], log);
    expect(log).toHaveBeenCalledExactlyOnceWith('مشاكل في المحتوى:\n[u] أ\n[u] ب');
  });
});
