// Synthetic takes for the mirror's tests: a pick point that strokes at given times, a fretting
// hand that moves or rests, and graded verdicts with played notes on the same clock.
import type { Onset } from '../../practice/audio/audioEvents';
import type { Grade } from '../../practice/grading/config';
import type { GradeResult, NoteVerdict, Outcome } from '../../practice/grading/gradeTake';
import type { FrettingSample, PickSample } from '../types';

export const FPS = 30;
export const PALM = 0.1;
/** A stroke moves the pick 0.8 palm widths in 0.12 s, so its speed peaks near 10 palm widths a second. */
const STROKE_TRAVEL = 0.08;
const STROKE_S = 0.12;

const smoothstep = (u: number): number => (u <= 0 ? 0 : u >= 1 ? 1 : u * u * (3 - 2 * u));

/** The middle of frame interval n, where a stroke's peak speed lands exactly. */
export const peakAt = (n: number): number => (n + 0.5) / FPS;

/** Pick samples at 30 frames a second over [from, to), stroking at `peaks`, down and up in turn unless `oneWay`. */
export function pickTake(from: number, to: number, peaks: readonly number[], oneWay = false): PickSample[] {
  const samples: PickSample[] = [];
  for (let n = Math.ceil(from * FPS); n < to * FPS; n++) {
    const t = n / FPS;
    const x = peaks.reduce((x0, peak, k) => x0 + (k % 2 && !oneWay ? -1 : 1) * STROKE_TRAVEL * smoothstep((t - peak) / STROKE_S + 0.5), 0.7);
    // A faint jitter gives the hand a resting speed above zero, as a real landmarker does.
    samples.push({ t, point: { x: x + (n % 2 ? 0.0003 : -0.0003), y: 0.5 } });
  }
  return samples;
}

/** The fretting hand at `x`, its landmarks' mean where its palm centre is. */
export const frettingAt = (t: number, x: number): FrettingSample => ({ t, centre: { x, y: 0.5 }, palmWidth: PALM, hand: { x, y: 0.5 } });

/** Fretting samples at 30 frames a second over [from, to), placed by `x(t)`. */
export function frettingTake(from: number, to: number, x: (t: number) => number = () => 0.3): FrettingSample[] {
  const samples: FrettingSample[] = [];
  for (let n = Math.ceil(from * FPS); n < to * FPS; n++) samples.push(frettingAt(n / FPS, x(n / FPS)));
  return samples;
}

export const onsetsAt = (times: readonly number[]): Onset[] => times.map((t) => ({ t, strength: 1 }));

export interface VerdictSpec {
  outcome?: Outcome;
  /** The played note's span; none for a missed note. */
  at?: [number, number];
  grade?: Grade;
  cents?: number;
}

export function verdicts(specs: readonly VerdictSpec[]): NoteVerdict[] {
  return specs.map((spec, index) => ({
    index,
    expected: { qIndex: 0, nameAr: 'دوكاه', latin: 'D', letter: 1 },
    played: spec.at ? { qIndex: 0, centsOffset: 0, tStart: spec.at[0], tEnd: spec.at[1], conf: 1 } : null,
    outcome: spec.outcome ?? (spec.at ? 'matched' : 'missed'),
    centsError: spec.cents ?? (spec.at ? 0 : null),
    pitchGrade: spec.grade ?? (spec.at ? 'ممتاز' : null),
    timingError: null,
    timingGrade: null,
    messageAr: '',
  }));
}

export const gradeResult = (v: NoteVerdict[]): GradeResult =>
  ({ verdicts: v, extras: [], score: 0, passed: false, headlineAr: '', weakest: null });
