// Whether a timed take's times can be trusted. The Core keeps every time on one monotonic clock,
// but when a sound stream stalls (a loaded machine, a sound server that hung) it has to move its
// mapping of that stream at once, and the ticks say by how much. Notes heard around such a jump
// would be graded seconds late for no fault of the student: the take is graded without timing
// and says why.
// Exports: TickTiming, slipLimitMs, TakeTiming, TimedBestOf, startTiming, noteTick, gradeTimedTake.

import { type BestOfResult, gradeBestTry } from './bestTry';
import type { GradingConfig } from './config';
import type { PlayedNote } from './segmenter';
import type { TargetNote } from './targets';

/** What grading reads of a metronome tick: its time and the Core's clock correction before it. */
export interface TickTiming {
  t: number;
  slipMs?: number;
}

/** A clock correction at least this large (ms) during a take leaves its timing ungraded. */
export const slipLimitMs = 20;

export interface TakeTiming {
  /** The time origin: the take's first tick; null until it comes. */
  t0: number | null;
  /** A clock moved by slipLimitMs or more during the take. */
  slipped: boolean;
}

export type TimedBestOf = BestOfResult & { timingNotGraded: boolean };

export const startTiming = (): TakeTiming => ({ t0: null, slipped: false });

/** The timing after one more tick of the take. The first tick's slip happened before the take. */
export function noteTick(timing: TakeTiming, tick: TickTiming): TakeTiming {
  if (timing.t0 === null) return { ...timing, t0: tick.t };
  return (tick.slipMs ?? 0) >= slipLimitMs ? { ...timing, slipped: true } : timing;
}

/** gradeBestTry for a take, with timing graded only when the take's clocks held. */
export function gradeTimedTake(
  played: readonly PlayedNote[], targets: readonly TargetNote[], config: GradingConfig, title: string,
  timed: boolean, timing: TakeTiming,
): TimedBestOf {
  const timingNotGraded = timed && timing.slipped;
  return { ...gradeBestTry(played, targets, config, title, timed && !timingNotGraded), timingNotGraded };
}
