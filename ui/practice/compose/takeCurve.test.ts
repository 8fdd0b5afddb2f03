import { describe, expect, it } from 'vitest';
import { palette } from '../../model/views/palette';
import type { NoteVerdict } from '../grading/gradeTake';
import { takeBands } from './takeCurve';

const target = (qIndex: number, tExpected?: number) => ({ qIndex, nameAr: '', latin: '', letter: 0, tExpected });
const playedAt = (qIndex: number, tStart: number) => ({ qIndex, centsOffset: 0, tStart, tEnd: tStart + 0.4, conf: 0.9 });

function verdict(expected: NoteVerdict['expected'], played: NoteVerdict['played'], outcome: NoteVerdict['outcome'], pitchGrade: NoteVerdict['pitchGrade']): NoteVerdict {
  return { index: 0, expected, played, outcome, centsError: null, pitchGrade, timingError: null, timingGrade: null, messageAr: '' };
}

describe('takeBands', () => {
  it.each([
    ['an untimed match sits under the note played', verdict(target(120), playedAt(120, 1), 'matched', 'ممتاز'), { tStart: 1, qIndex: 120, colour: palette.excellent }],
    ['a good one is coloured good', verdict(target(120), playedAt(120, 1), 'matched', 'جيد'), { tStart: 1, colour: palette.good }],
    ['a wrong note is coloured for review at the target pitch', verdict(target(124), playedAt(123, 2), 'wrong', 'راجع'), { tStart: 2, qIndex: 124, colour: palette.review }],
    ['a timed target sits where it was due, however late it came', verdict(target(120, 3), playedAt(120, 3.2), 'matched', 'ممتاز'), { tStart: 3, colour: palette.excellent }],
    ['a timed missed note keeps its place', verdict(target(127, 4), null, 'missed', null), { tStart: 4, colour: palette.review }],
  ])('%s', (_why, v, band) => {
    expect(takeBands([v])[0]).toMatchObject(band);
  });

  it('gives an untimed missed note no band', () => {
    expect(takeBands([verdict(target(120), null, 'missed', null)])).toEqual([]);
  });
});
