import { describe, expect, it } from 'vitest';
import { fumbledPauses, fuse, lateFingers } from './fusion';
import type { FrettingSample } from '../types';
import { FPS, PALM, frettingAt, frettingTake, gradeResult, onsetsAt, peakAt, pickTake, verdicts, type VerdictSpec } from './takeFixtures';

const NOTES = 8;
/** Frame interval of note k's stroke: one note every 0.6 s from 0.5 s. */
const frameOf = (k: number) => 15 + 18 * k;
const LAG = 0.05;
const strokeOf = (k: number) => peakAt(frameOf(k));
const heardOf = (k: number) => strokeOf(k) + LAG;
const range = (n: number) => Array.from({ length: n }, (_, k) => k);

/** Eight notes, each stroked and heard, except those in `missed`, where the stroke is made or not. */
function take(missed: number[], strokeMissed: boolean, notes = NOTES) {
  const played = range(notes).filter((k) => !missed.includes(k));
  const strokes = range(notes).filter((k) => strokeMissed || !missed.includes(k)).map(strokeOf);
  const specs: VerdictSpec[] = range(notes).map((k) => (missed.includes(k) ? {} : { at: [heardOf(k), heardOf(k) + 0.3] }));
  return { picks: pickTake(0, 0.6 * notes + 0.6, strokes), onsets: onsetsAt(played.map(heardOf)), result: gradeResult(verdicts(specs)) };
}

describe('fusion: the camera lag and its proof', () => {
  it.each([
    { name: '10 onsets, 6 with a stroke: proven at exactly 0.6', strokes: 6, onsets: 10, lag: LAG, proof: 0.6, proven: true, bias: LAG },
    { name: '10 onsets, 5 with a stroke: not proven', strokes: 5, onsets: 10, lag: LAG, proof: 0.5, proven: false, bias: LAG },
    { name: '3 onsets, all with a stroke: too few to prove', strokes: 3, onsets: 3, lag: LAG, proof: 1, proven: false, bias: LAG },
    // Heard 0.25 s after the stroke: outside the match window until the lag is taken out.
    { name: 'a lag beyond the match window is measured and corrected', strokes: 6, onsets: 6, lag: 0.25, proof: 1, proven: true, bias: 0.25 },
    { name: 'two lags are too few to estimate one', strokes: 2, onsets: 6, lag: 0.1, proof: 2 / 6, proven: false, bias: 0 },
    { name: 'no onsets', strokes: 4, onsets: 0, lag: LAG, proof: 0, proven: false, bias: 0 },
  ])('$name', ({ strokes, onsets, lag, proof, proven, bias }) => {
    const picks = pickTake(0, 7, range(strokes).map(strokeOf));
    // The onsets without a stroke fall 0.6 s from any stroke, beyond the lag search.
    const heard = onsetsAt(range(onsets).map((k) => strokeOf(k) + lag));
    const report = fuse(gradeResult([]), heard, picks, frettingTake(0, 7), PALM);
    expect(report).toMatchObject({ gesturesSeen: strokes, onsetsHeard: onsets, proven });
    expect(report.proof).toBeCloseTo(proof, 9);
    expect(report.biasSeconds).toBeCloseTo(bias, 6);
  });

  it('ends early without any hand samples, keeping the counts', () => {
    const { onsets, result } = take([4], false);
    const report = fuse(result, onsets, [], [], PALM);
    expect(report).toMatchObject({ gesturesSeen: 0, onsetsHeard: NOTES - 1, proof: 0, findings: [], explanations: {}, gestureSpan: 0 });
  });
});

describe('fusion: what the camera says about a missed note', () => {
  const gap = (picks: ReturnType<typeof pickTake>, from: number, to: number) => picks.filter((p) => p.t < from || p.t > to);
  it.each([
    { name: 'the pick went through the motion', missed: [4], stroked: true, explanations: { 4: 'struck' } },
    { name: 'no stroke at all', missed: [4], stroked: false, explanations: { 4: 'notStruck' } },
    { name: 'two missed notes in one silence cannot be told apart', missed: [3, 4], stroked: false, explanations: {} },
    { name: 'the first note has no earlier played note', missed: [0], stroked: false, explanations: {} },
    { name: 'too few onsets to rely on the strokes', missed: [1], stroked: false, explanations: {}, notes: 4 },
    { name: 'the camera lost the hand over the window', missed: [4], stroked: false, explanations: {}, blind: true },
  ])('$name', ({ missed, stroked, explanations, notes, blind }) => {
    const t = take(missed, stroked, notes);
    const picks = blind ? gap(t.picks, heardOf(3), heardOf(5)) : t.picks;
    expect(fuse(t.result, t.onsets, picks, frettingTake(0, 6), PALM).explanations).toEqual(explanations);
  });

  it('says nothing of a stroke that was heard right at the window edge', () => {
    // The stroke of note 4 is heard, but 0.03 s after note 3 ends: not clearly inside the silence.
    const t = take([4], false);
    const edge = heardOf(3) + 0.3 + 0.03 - LAG;
    const picks = pickTake(0, 5.4, [...range(NOTES).filter((k) => k !== 4).map(strokeOf), edge].sort((a, b) => a - b));
    expect(fuse(t.result, t.onsets, picks, frettingTake(0, 6), PALM).explanations).toEqual({});
  });
});

/** Notes every 0.6 s at frame 15 + 18k; the hand moves at 3 palm widths a second up to `until` before each late note. */
function fingersTake(late: number[], notes = 10, until = 0) {
  const starts = range(notes).map((k) => frameOf(k) / FPS);
  const x = (t: number) => 0.3 + late.reduce((sum, k) => {
    const end = starts[k] - until;
    return sum + 0.03 * Math.min(1, Math.max(0, (t - (end - 0.1)) / 0.1));
  }, 0);
  return { v: verdicts(starts.map((s) => ({ at: [s, s + 0.3] as [number, number] }))), fretting: frettingTake(0, 0.6 * notes + 0.6, x), starts };
}

describe('late fingers', () => {
  it.each([
    { name: '10 measured notes, 3 late: below the quota of 4', late: [1, 4, 7], count: null },
    { name: '10 measured notes, 4 late', late: [1, 4, 7, 8], count: 4 },
    { name: 'fingers settled 0.07 s before each strike are in time', late: [1, 4, 7, 8], count: null, until: 0.07 },
  ])('$name', ({ late, count, until }) => {
    const { v, fretting } = fingersTake(late, 10, until);
    const finding = lateFingers(v, [], fretting);
    expect(finding?.count ?? null).toBe(count);
    if (count !== null) expect(finding?.noteIndices).toEqual(late);
  });

  it('times the strike by the heard onset near the note, not the note’s start', () => {
    const { v, fretting, starts } = fingersTake([1, 4, 7, 8]);
    expect(lateFingers(v, onsetsAt(starts.map((s) => s + 0.1)), fretting)).toBeNull();
    expect(lateFingers(v, onsetsAt(starts.map((s) => s + 0.2)), fretting)?.count).toBe(4);
  });

  it('needs 6 fretting samples', () => {
    const { v, fretting } = fingersTake([1, 4, 7, 8]);
    expect(lateFingers(v, [], fretting.slice(0, 5))).toBeNull();
  });
});

/** A seeded source of normal deviates (mulberry32 and Box–Muller), so that jittered takes repeat. */
function normals(seed: number): () => number {
  let a = seed >>> 0;
  const uniform = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return () => Math.sqrt(-2 * Math.log(1 - uniform())) * Math.cos(2 * Math.PI * uniform());
}

const NOTE_GAP_S = 0.7;
const STEP_S = 0.15;

/**
 * Eight notes 0.7 s apart, as a camera at `fps` sees them with its first frame `phase` of a frame
 * late: the hand steps `step` palm widths to and fro in 0.15 s for every note, coming to rest
 * 0.1 s before the strike, or 0.05 s after it for the notes in `late`; every landmark jitters by
 * `jitter` palm widths each way, the palm centre three times as much, as under the lighter model.
 */
function jitteredTake(o: { fps: number; phase: number; jitter: number; step: number; late: number[]; seed: number }) {
  const strikes = range(8).map((k) => NOTE_GAP_S * (k + 1));
  const ends = strikes.map((t, k) => t + (o.late.includes(k) ? 0.05 : -0.1));
  const ease = (u: number) => (1 - Math.cos(Math.PI * Math.min(1, Math.max(0, u)))) / 2;
  const x = (t: number) => 0.3 + o.step * PALM * ends.reduce((sum, end, k) => sum + (k % 2 ? -1 : 1) * ease((t - end + STEP_S) / STEP_S), 0);
  const noise = normals(o.seed);
  const fretting: FrettingSample[] = [];
  for (let t = o.phase / o.fps; t < 6.3; t += 1 / o.fps) {
    const hand = { x: x(t) + o.jitter * PALM * noise(), y: 0.5 + o.jitter * PALM * noise() };
    fretting.push({ t, hand, centre: { x: hand.x + 2 * o.jitter * PALM * noise(), y: hand.y + 2 * o.jitter * PALM * noise() }, palmWidth: PALM * (1 + 0.2 * noise()) });
  }
  return { v: verdicts(strikes.map((s) => ({ at: [s, s + 0.5] as [number, number] }))), fretting };
}

describe('late fingers under landmark jitter', () => {
  // Jitter of 0.03 palm widths each way, 0.05 between frames, is what the lighter model gives a
  // resting hand's landmarks on average; its palm centre alone wanders three times as far, and the
  // speeds of that read every still hand as late once the camera runs at 20 frames a second.
  const seeds = range(6).map((k) => k + 1);
  it.each([
    { name: 'a still hand, no jitter', fps: 30, jitter: 0, step: 0, late: [], found: null },
    { name: 'a still hand, jitter 0.03, 15 frames a second', fps: 15, jitter: 0.03, step: 0, late: [], found: null },
    { name: 'a still hand, jitter 0.03, 20 frames a second', fps: 20, jitter: 0.03, step: 0, late: [], found: null },
    { name: 'a still hand, jitter 0.03, 30 frames a second', fps: 30, jitter: 0.03, step: 0, late: [], found: null },
    { name: 'a still hand, jitter 0.1, 30 frames a second', fps: 30, jitter: 0.1, step: 0, late: [], found: null },
    { name: 'steps settled 0.1 s ahead, jitter 0.03', fps: 20, jitter: 0.03, step: 0.8, late: [], found: null },
    { name: 'the last four steps still on their way at the strike, jitter 0.03, 20 frames a second', fps: 20, jitter: 0.03, step: 0.8, late: [4, 5, 6, 7], found: [4, 5, 6, 7] },
    { name: 'the last four steps still on their way at the strike, jitter 0.03, 30 frames a second', fps: 30, jitter: 0.03, step: 0.8, late: [4, 5, 6, 7], found: [4, 5, 6, 7] },
  ])('$name', ({ fps, jitter, step, late, found }) => {
    for (const seed of seeds) {
      const { v, fretting } = jitteredTake({ fps, phase: (seed % 3) / 3, jitter, step, late, seed });
      expect(lateFingers(v, [], fretting)?.noteIndices ?? null, `seed ${seed}`).toEqual(found);
    }
  });

  it('measures no note whose window holds fewer than two frames, or none 0.05 s before the strike', () => {
    const { v, fretting } = jitteredTake({ fps: 30, phase: 0, jitter: 0, step: 0.8, late: [4, 5, 6, 7], seed: 1 });
    // Frames only in the last 0.05 s before each strike: nothing measured, nothing found late.
    const close = fretting.filter((s) => v.some((n) => n.played && s.t <= n.played.tStart && n.played.tStart - s.t < 0.05) || s.t < 0.3);
    expect(lateFingers(v, [], close)).toBeNull();
  });
});

describe('fumbled pauses', () => {
  const hand = (xs: [number, number][]) => [
    ...frettingTake(0, 0.2),
    ...xs.map(([t, x]) => frettingAt(t, x)),
    ...frettingTake(2.5, 2.7),
  ];
  it.each([
    { name: 'path 2, net 0.8 palms in a 1.2 s pause: fumbled', pause: 1.2, xs: [0.3, 0.44, 0.38], count: 1 },
    { name: 'net 0.9 of path 1.9: a move, not a search', pause: 1.2, xs: [0.3, 0.44, 0.39], count: 0 },
    { name: 'path 1.4: too little searching', pause: 1.2, xs: [0.3, 0.37, 0.3], count: 0 },
    { name: 'a pause of 1.1 s is not long enough', pause: 1.1, xs: [0.3, 0.44, 0.38], count: 0 },
  ])('$name', ({ pause, xs, count }) => {
    const v = verdicts([{ at: [0.5, 1.0] }, { at: [1.0 + pause, 1.0 + pause + 0.3] }]);
    const samples = hand(xs.map((x, i) => [1.0 + (pause * i) / 2, x] as [number, number]));
    const finding = fumbledPauses(v, samples);
    expect(finding?.count).toBe(count);
    expect(finding?.noteIndices).toEqual(count ? [1] : []);
  });
});
