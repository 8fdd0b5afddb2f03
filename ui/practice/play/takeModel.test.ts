import { describe, expect, it } from 'vitest';
import { defaultGradingConfig } from '../grading/config';
import { gradeBestTry } from '../grading/bestTry';
import { segmentTake } from '../grading/segmenter';
import { targetsOf } from '../grading/targets';
import { simulatedFrames } from '../audio/simulator';
import {
  attemptRecord, demonstrationOptions, fingeringPlaces, fingeringTone, gradeBadge, mayStoreAttempt, mirrorAllowsStoring, scoreTone, staffGrades,
} from './takeModel';

const doMajor = { scaleId: 'major_do', octaveShift: -1, direction: 'ascending' } as const;

function demonstrate(withMistakes: boolean) {
  const targets = targetsOf(doMajor);
  const { notes, ...options } = demonstrationOptions(doMajor, targets, withMistakes);
  const frames = simulatedFrames(notes, options);
  const onsets = frames.filter((f) => f.onset).map((f) => ({ t: f.t, strength: 100 }));
  return gradeBestTry(segmentTake(frames, onsets, defaultGradingConfig, 440), targets, defaultGradingConfig, 'سلم دو', false);
}

describe('a demonstration graded as a take', () => {
  it.each([
    ['clean', false, ['ممتاز', 'ممتاز', 'ممتاز', 'ممتاز', 'ممتاز', 'ممتاز', 'ممتاز', 'ممتاز'], 100],
    ['with mistakes', true, ['ممتاز', 'ممتاز', 'راجع', 'ممتاز', 'ممتاز', 'جيد', 'ممتاز', 'ممتاز'], 87],
  ])('%s', (_why, withMistakes, grades, score) => {
    const best = demonstrate(withMistakes);
    expect(best.result.verdicts.map((v) => v.pitchGrade)).toEqual(grades);
    expect(best.result.score).toBe(score);
    expect(best).toMatchObject({ chosen: 1, attempts: 1, freePlay: false });
  });

  it('names the slipped third as a quarter tone below مي', () => {
    const { verdicts } = demonstrate(true).result;
    expect(verdicts[2].outcome).toBe('wrong');
    expect(verdicts[2].messageAr).toContain('عزفت مي نصف بيمول — سيكاه بدل مي — بوسليك');
  });

  it('holds timed notes for their beats from the first expected beat', () => {
    const timed = { ...doMajor, metronome: { bpm: 60, beatsPerNote: 2 } };
    expect(demonstrationOptions(timed, targetsOf(timed), false)).toMatchObject({ startAt: 8, noteSeconds: 2 });
    expect(demonstrationOptions(doMajor, targetsOf(doMajor), false)).not.toHaveProperty('noteSeconds');
  });
});

describe('storing attempts', () => {
  it.each([
    [true, false, false, true],
    [true, true, false, false],
    [true, true, true, true],
    [false, false, false, false],
    [false, true, true, false],
  ])('measured %s, free play %s, counted anyway %s → %s', (measured, freePlay, counted, expected) => {
    expect(mayStoreAttempt(measured, freePlay, counted)).toBe(expected);
  });

  it.each([
    { name: 'mirror off: at once', mirrorOn: false, notes: null, store: true },
    { name: 'mirror on, notes not yet arrived', mirrorOn: true, notes: null, store: false },
    { name: 'mirror on, notes without a problem', mirrorOn: true, notes: { problem: null }, store: true },
    { name: 'mirror on, hands out of frame', mirrorOn: true, notes: { problem: 'sawNothingButHeard' as const }, store: true },
    { name: 'mirror on, hands played but nothing heard', mirrorOn: true, notes: { problem: 'heardNothingButSaw' as const }, store: false },
  ])('mirror $name → store $store', ({ mirrorOn, notes, store }) => {
    expect(mirrorAllowsStoring(mirrorOn, notes)).toBe(store);
  });

  it('keeps each target with its error and outcome', () => {
    const best = demonstrate(true);
    const record = attemptRecord('u0-e8-play-do-major', best, new Date('2026-03-01T10:00:00Z'));
    expect(record).toMatchObject({ exerciseId: 'u0-e8-play-do-major', startedAt: '2026-03-01T10:00:00.000Z', score: 87, passed: true });
    expect(record.verdicts[2]).toMatchObject({ qIndex: 104, outcome: 'wrong' });
    expect(record.verdicts[2].centsError).toBeCloseTo(-48, 6);
  });
});

describe('colours and badges', () => {
  it('colours the staff by final grade, else by live mark', () => {
    const { verdicts } = demonstrate(true).result;
    const missed = { ...verdicts[0], outcome: 'missed' as const, pitchGrade: null };
    expect(staffGrades(3, [missed, verdicts[1], verdicts[2]], null)).toEqual(['راجع', 'ممتاز', 'راجع']);
    expect(staffGrades(4, null, ['جيد', 'skipped', 'current', 'pending'])).toEqual(['جيد', null, null, null]);
    expect(staffGrades(2, null, null)).toEqual([null, null]);
  });

  it.each([
    ['راجع', false, 'listening', 'wrong'],
    ['جيد', true, 'listening', 'correct'],
    [null, true, 'listening', 'active'],
    [null, false, 'countIn', 'ghost'],
    [null, false, 'idle', 'target'],
    [null, false, 'graded', 'target'],
  ] as const)('fingering mark %s current %s in %s is %s', (grade, current, phase, tone) => {
    expect(fingeringTone(grade, current, phase)).toBe(tone);
  });

  it('places the fingering on the oud and labels it in Arabic digits', () => {
    const places = fingeringPlaces([{ course: 'لا', dastan: 3 }, { course: 'ري', dastan: 0 }, { course: 'نغم', dastan: 1 }]);
    expect(places[0]).toEqual({ course: 1, dastan: 3, label: '١', text: 'وتر لا — دستان ٣' });
    expect(places[1]?.text).toBe('وتر ري مفتوح');
    expect(places[2]).toBeNull();
  });

  it.each([[90, 'excellent'], [89, 'good'], [75, 'good'], [74, 'review']] as const)('score %s is %s', (score, tone) => {
    expect(scoreTone(score)).toBe(tone);
  });

  it('badges a missed note as a review cross', () => {
    const { verdicts } = demonstrate(true).result;
    expect(gradeBadge(verdicts[5])).toEqual({ symbol: '~', grade: 'جيد', tone: 'good' });
    expect(gradeBadge({ ...verdicts[0], pitchGrade: null, outcome: 'missed' })).toEqual({ symbol: '✗', grade: 'راجع', tone: 'review' });
  });
});
