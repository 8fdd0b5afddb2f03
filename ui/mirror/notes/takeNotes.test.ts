import { describe, expect, it } from 'vitest';
import { mirrorProfile } from '../framing/mirrorProfile';
import { PALM, frettingTake, gradeResult, onsetsAt, peakAt, pickTake, verdicts, type VerdictSpec } from './takeFixtures';
import { chooseNote, deafSoFar, endOfTake, noteText, type MirrorNotes } from './takeNotes';

const oud = mirrorProfile({ excitation: 'plucked', layout: 'dastan' });
const violin = mirrorProfile({ excitation: 'bowed', layout: 'position' });
const frames = { attempted: true, good: 90, total: 100 };
const strokesOver = (count: number, span: number) => Array.from({ length: count }, (_, k) => peakAt(15 + Math.round((span * 30 * k) / (count - 1))));
const samples = (peaks: number[]) => ({ fretting: frettingTake(0, 4), picks: pickTake(0, 4, peaks), playStart: null, neckAxis: { x: 1, y: 0 } });
const someResult = gradeResult(verdicts([{ at: [0.5, 0.8] }]));

describe('problems between sight and hearing', () => {
  it.each([
    { name: '4 strokes over 2 s, nothing heard: the take is voided', profile: oud, peaks: strokesOver(4, 2), onsets: 0, problem: 'heardNothingButSaw' },
    { name: '4 strokes over 1.9 s, nothing heard: too short to say', profile: oud, peaks: strokesOver(4, 1.9), onsets: 0, problem: null },
    { name: '3 strokes over 2 s: too few', profile: oud, peaks: strokesOver(3, 2), onsets: 0, problem: null },
    { name: '4 onsets heard and no stroke seen', profile: oud, peaks: [], onsets: 4, problem: 'sawNothingButHeard' },
    { name: '3 onsets heard and no stroke seen', profile: oud, peaks: [], onsets: 3, problem: null },
    { name: 'the violin never voids a take', profile: violin, peaks: strokesOver(4, 2), onsets: 0, problem: null },
  ])('$name', ({ profile, peaks, onsets, problem }) => {
    const heard = { result: someResult, onsets: onsetsAt(Array.from({ length: onsets }, (_, k) => 0.5 + 0.6 * k)) };
    expect(endOfTake(frames, heard, samples(peaks), profile).problem).toBe(problem);
  });

  it.each([
    { name: 'camera off', frames: { attempted: false, good: 0, total: 0 }, usable: false, attempted: false },
    { name: 'no frame recorded', frames: { attempted: true, good: 0, total: 0 }, usable: false, attempted: true },
    { name: 'too few good frames', frames: { attempted: true, good: 59, total: 100 }, usable: false, attempted: true },
    { name: 'enough good frames', frames: { attempted: true, good: 60, total: 100 }, usable: true, attempted: true },
  ])('usable take: $name', ({ frames: f, usable, attempted }) => {
    const notes = endOfTake(f, { result: someResult, onsets: [] }, samples(strokesOver(4, 2)), oud);
    expect(notes).toMatchObject({ usable, attempted });
    if (!usable) expect(notes).toMatchObject({ fusion: null, problem: null, driftPalms: 0, verdicts: null });
  });

  it('measures drift from the start of playing, and without a grading result gives no fusion', () => {
    const fretting = [...frettingTake(0, 1, () => 0.1), ...frettingTake(1, 2, (t) => 0.3 + 0.1 * (t - 1))];
    const notes = endOfTake(frames, { result: null, onsets: [] }, { fretting, picks: [], playStart: 1, neckAxis: { x: 1, y: 0 } }, oud);
    expect(notes).toMatchObject({ fusion: null, problem: null, driftNotable: true, directionKnown: true });
    expect(notes.driftPalms).toBeCloseTo((0.1 * 27) / 30 / PALM, 9);
  });
});

describe('the live deafness alarm', () => {
  it.each([
    { name: 'hands playing for 2 s, nothing heard', profile: oud, onsets: 0, good: 90, peaks: strokesOver(4, 2), raise: true },
    { name: 'an onset arrived', profile: oud, onsets: 1, good: 90, peaks: strokesOver(4, 2), raise: false },
    { name: 'strokes over only 1.9 s', profile: oud, onsets: 0, good: 90, peaks: strokesOver(4, 1.9), raise: false },
    { name: 'a poorly seen take', profile: oud, onsets: 0, good: 50, peaks: strokesOver(4, 2), raise: false },
    { name: 'the violin', profile: violin, onsets: 0, good: 90, peaks: strokesOver(4, 2), raise: false },
  ])('$name', ({ profile, onsets, good, peaks, raise }) => {
    expect(deafSoFar(profile, onsets, { good, total: 100 }, samples(peaks))).toBe(raise);
  });
});

const notesWith = (over: Partial<MirrorNotes>): MirrorNotes => ({
  usable: true, attempted: true, driftPalms: 0, driftNotable: false, directionKnown: false, fusion: null, problem: null, verdicts: null, ...over,
});
const report = (over: Partial<NonNullable<MirrorNotes['fusion']>>) => ({
  findings: [], gesturesSeen: 0, onsetsHeard: 0, proof: 0, proven: false, biasSeconds: 0, explanations: {}, gestureSpan: 0, ...over,
});
const off = (cents: number[]): VerdictSpec[] => cents.map((c) => ({ at: [0, 0.3], grade: 'راجع', cents: c }));

describe('the one note the mirror shows', () => {
  it.each([
    { name: 'drift 0.8 with one off note', notes: notesWith({ driftPalms: 0.8, driftNotable: true, directionKnown: true, verdicts: verdicts(off([20])) }), text: null },
    { name: 'drift 0.8 with one sharp and one flat note', notes: notesWith({ driftPalms: 0.8, driftNotable: true, directionKnown: true, verdicts: verdicts(off([20, -20])) }), text: null },
    { name: 'drift 0.8 with two sharp notes', notes: notesWith({ driftPalms: 0.8, driftNotable: true, directionKnown: true, verdicts: verdicts(off([20, 30])) }), text: 'يدك زحفت نحو الفرس بمقدار ٠.٨ من عرض الكفّ تقريباً' },
    { name: 'drift −1.26 with two flat notes', notes: notesWith({ driftPalms: -1.26, driftNotable: true, directionKnown: true, verdicts: verdicts(off([-20, 0])) }), text: 'يدك زحفت نحو البنجق بمقدار ١.٣ من عرض الكفّ تقريباً' },
    { name: 'drift along the principal axis is never shown', notes: notesWith({ driftPalms: 0.8, driftNotable: true, directionKnown: false, verdicts: verdicts(off([20, 30])) }), text: null },
    {
      name: 'late fingers come first',
      notes: notesWith({ driftPalms: 0.8, driftNotable: true, directionKnown: true, verdicts: verdicts(off([20, 30])),
        fusion: report({ findings: [{ kind: 'fumbledPause', count: 1, noteIndices: [2] }, { kind: 'lateFingers', count: 4, noteIndices: [0, 1, 2, 3] }] }) }),
      text: 'في ٤ نغمات ضربت بالريشة قبل أن تستقرّ يدك اليسرى — دع الإصبع يصل أولاً، ثم اضرب',
    },
    { name: 'then a fumbled pause', notes: notesWith({ fusion: report({ findings: [{ kind: 'fumbledPause', count: 1, noteIndices: [2] }] }) }), text: 'توقّفت وأنت تبحث عن النغمة بيدك، لا وأنت تتذكّرها — راجع أماكن النغمات قبل العزف' },
    { name: '4 onsets and no stroke matched', notes: notesWith({ fusion: report({ onsetsHeard: 4, proof: 0 }) }), text: 'لم أستطع رؤية ضرباتك في هذه المحاولة — اضبط الكاميرا لترى يدك اليمنى' },
    { name: '4 onsets and one matched', notes: notesWith({ fusion: report({ onsetsHeard: 4, proof: 0.25 }) }), text: null },
  ])('$name', ({ notes, text }) => {
    const note = chooseNote(notes);
    expect(note && noteText(note)).toBe(text);
  });
});
