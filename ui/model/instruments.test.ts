import { describe, expect, it } from 'vitest';
import {
  courseIndexByName, easiestOudPosition, firstCourseStop, fiveCourseOud, instrumentById, isQuarterStop, liesOn,
  noteAtPosition, oudPositionText, oudPositions, playedCourses, qanunCourses, sixCourseOud, stopText, stopsOf,
  tuningById, violinFinger,
} from './instruments';

const oud = instrumentById('oud');
const violin = instrumentById('violin');
const qanun = instrumentById('qanun');
const voice = instrumentById('voice');

describe('catalogue', () => {
  it('falls back to the oud for unknown ids', () => {
    for (const id of ['guitar', '', null, undefined]) expect(instrumentById(id).id).toBe('oud');
    expect(tuningById('arabic7').id).toBe('arabic5');
  });

  it('lists the qanun courses from C2 to A5 with register words', () => {
    expect(qanunCourses).toHaveLength(27);
    expect(qanunCourses.map((c) => c.nameAr).filter((_, i) => [0, 13, 14, 20, 21, 26].includes(i)))
      .toEqual(['دو الغليظ', 'سي القرار', 'دو', 'سي', 'دو الجواب', 'لا الجواب']);
    expect([qanunCourses[0].open, qanunCourses[26].open]).toEqual([72, 162]);
  });

  it('puts the low C under the five oud courses', () => {
    expect(sixCourseOud.map((c) => [c.index, c.nameAr, c.open])).toEqual([
      [0, 'دو الغليظ', 72], [1, 'فا', 82], [2, 'لا', 90], [3, 'ري', 100], [4, 'صول', 110], [5, 'دو', 120],
    ]);
  });
});

describe('oud positions', () => {
  it.each([
    { q: 114, all: [{ course: 2, dastan: 7 }, { course: 3, dastan: 2 }], easiest: { course: 3, dastan: 2 } },
    { q: 127, all: [{ course: 3, dastan: 8.5 }, { course: 4, dastan: 3.5 }], easiest: { course: 4, dastan: 3.5 } },
    { q: 120, all: [{ course: 3, dastan: 5 }, { course: 4, dastan: 0 }], easiest: { course: 4, dastan: 0 } },
    // A tie on the dastān goes to the lower course.
    { q: 101, all: [{ course: 1, dastan: 5.5 }, { course: 2, dastan: 0.5 }], easiest: { course: 2, dastan: 0.5 } },
    { q: 80, all: [], easiest: null },
    { q: 139, all: [], easiest: null },
  ])('$q', ({ q, all, easiest }) => {
    expect(oudPositions(q)).toEqual(all);
    expect(easiestOudPosition(q)).toEqual(easiest);
  });

  it('keeps the lower course on an equal dastān', () => {
    const twoEqual = [
      { index: 0, nameAr: 'x', openSpec: 'C4', open: 120 },
      { index: 1, nameAr: 'y', openSpec: 'C4', open: 120 },
    ];
    expect(easiestOudPosition(124, twoEqual)).toEqual({ course: 0, dastan: 2 });
  });

  it.each([
    { position: { course: 4, dastan: 3.5 }, text: 'وتر دو — بين الدستان ٣ والذي يليه' },
    { position: { course: 4, dastan: 0 }, text: 'وتر دو مفتوح' },
    { position: { course: 3, dastan: 2 }, text: 'وتر صول — دستان ٢' },
    { position: { course: 0, dastan: 0.5 }, text: 'وتر فا — بين الدستان ٠ والذي يليه' },
  ])('$text', ({ position, text }) => {
    expect(oudPositionText(position)).toBe(text);
  });

  it('reads notes at positions and rejects missing courses', () => {
    expect(noteAtPosition({ course: 4, dastan: 3.5 })).toBe(127);
    expect(noteAtPosition({ course: 0, dastan: 0 }, sixCourseOud)).toBe(72);
    expect(() => noteAtPosition({ course: 5, dastan: 1 })).toThrow('وتر غير موجود: 5');
    expect(() => oudPositionText({ course: -1, dastan: 1 })).toThrow('وتر غير موجود: -1');
  });
});

describe('violinFinger', () => {
  it.each([
    { step: 0, position: 1, fingering: { position: 1, finger: 0, extended: false } },
    { step: 1, position: 1, fingering: { position: 1, finger: 1, extended: true } },
    { step: 2, position: 1, fingering: { position: 1, finger: 1, extended: false } },
    { step: 1.5, position: 1, fingering: { position: 1, finger: 1, extended: true } },
    { step: 3, position: 1, fingering: { position: 1, finger: 2, extended: true } },
    { step: 6, position: 1, fingering: { position: 1, finger: 3, extended: false } },
    { step: 7, position: 1, fingering: { position: 1, finger: 4, extended: true } },
    { step: 8, position: 1, fingering: { position: 1, finger: 4, extended: false } },
    { step: 9, position: 1, fingering: null },
    { step: 0, position: 2, fingering: null },
    { step: 3, position: 2, fingering: { position: 2, finger: 1, extended: true } },
    { step: -1, position: 1, fingering: null },
  ])('step $step in position $position', ({ step, position, fingering }) => {
    expect(violinFinger(step, position)).toEqual(fingering);
  });
});

describe('stops', () => {
  it.each([
    { name: 'C4 on the qanun', q: 120, instrument: qanun, stops: [{ course: 14, step: 0 }] },
    { name: 'C half-sharp 4 on the qanun', q: 121, instrument: qanun, stops: [] },
    { name: 'A4 on the violin', q: 138, instrument: violin, stops: [{ course: 1, step: 7 }, { course: 2, step: 0 }] },
    { name: 'E half-flat 4 on the violin', q: 127, instrument: violin, stops: [{ course: 1, step: 1.5 }] },
    { name: 'E2 for the voice', q: 80, instrument: voice, stops: [{ course: 0, step: 0 }] },
    { name: 'below the violin', q: 105, instrument: violin, stops: [] },
  ])('$name', ({ q, instrument, stops }) => {
    expect(stopsOf(q, instrument)).toEqual(stops);
    expect(liesOn(q, instrument)).toBe(stops.length > 0);
    expect(firstCourseStop(q, instrument)).toEqual(stops[0] ?? null);
  });

  it('counts further with a higher step', () => {
    expect(stopsOf(122, qanun, 1)).toEqual([{ course: 14, step: 1 }]);
  });

  it.each([
    { stop: { course: 2, step: 3 }, instrument: violin, text: 'وتر لا — الإصبع ٢ — الموضع الأول' },
    { stop: { course: 2, step: 2.5 }, instrument: violin, text: 'وتر لا — الإصبع ٢ — الموضع الأول — منخفضاً (ربع تون)' },
    { stop: { course: 0, step: 0 }, instrument: violin, text: 'وتر صول مفتوح' },
    // Beyond the fourth finger the whole step below still has a fingering.
    { stop: { course: 3, step: 8.5 }, instrument: violin, text: 'وتر مي — الإصبع ٤ — الموضع الأول — منخفضاً (ربع تون)' },
    { stop: { course: 3, step: 10 }, instrument: violin, text: 'وتر مي' },
    { stop: { course: 14, step: 0 }, instrument: qanun, text: 'جوقة دو' },
    { stop: { course: 0, step: 0 }, instrument: voice, text: '' },
    { stop: { course: 4, step: 3.5 }, instrument: oud, text: 'وتر دو — بين الدستان ٣ والذي يليه' },
    { stop: { course: 3, step: 2 }, instrument: oud, text: 'وتر صول — دستان ٢' },
    { stop: { course: 4, step: 0 }, instrument: oud, text: 'وتر دو مفتوح' },
  ])('$text', ({ stop, instrument, text }) => {
    expect(stopText(stop, instrument)).toBe(text);
  });

  it('finds courses by name and tells quarter stops', () => {
    expect(courseIndexByName('مي القرار', qanun)).toBe(9);
    expect(courseIndexByName('سي الجواب', qanun)).toBe(-1);
    expect(isQuarterStop({ course: 0, step: 2.5 })).toBe(true);
    expect(isQuarterStop({ course: 0, dastan: 3 })).toBe(false);
    expect(isQuarterStop({ course: 0, step: 2 + 1e-12 })).toBe(false);
  });
});

describe('playedCourses', () => {
  it.each([
    ['oud', 'arabic5', fiveCourseOud],
    ['oud', 'arabic6', sixCourseOud],
    ['oud6', 'arabic5', fiveCourseOud],
    ['oud', 'unknown', fiveCourseOud],
    ['violin', 'arabic6', instrumentById('violin').courses],
  ])('%s with %s', (id, tuningId, expected) => {
    expect(playedCourses(instrumentById(id), tuningId)).toBe(expected);
  });
});
