// What the mirror reports on a take, and the samples it collects while the take is armed.
import type { GradeResult, NoteVerdict } from '../practice/grading/gradeTake';
import type { Point } from './geometry';

export interface FrettingSample {
  t: number;
  centre: Point;
  palmWidth: number;
}

export interface PickSample {
  t: number;
  point: Point;
}

export type MirrorProblem = 'heardNothingButSaw' | 'sawNothingButHeard';

export interface MirrorNotes {
  usable: boolean;
  attempted: boolean;
  driftPalms: number;
  driftNotable: boolean;
  directionKnown: boolean;
  fusion: null;
  problem: MirrorProblem | null;
  verdicts: readonly NoteVerdict[] | null;
}

export const USABLE_SHARE = 0.6;

export interface TakeFrames {
  /** A camera session existed when recording stopped. */
  attempted: boolean;
  good: number;
  total: number;
}

/**
 * The notes at the end of a take. A take the camera did not watch well enough says nothing; the
 * hand measurements of a usable take are added by the drift and fusion stage.
 */
export function endOfTake(frames: TakeFrames, result: GradeResult | null): MirrorNotes {
  const usable = frames.attempted && frames.total > 0 && frames.good / frames.total >= USABLE_SHARE;
  return {
    usable,
    attempted: frames.attempted,
    driftPalms: 0,
    driftNotable: false,
    directionKnown: false,
    fusion: null,
    problem: null,
    verdicts: usable ? result?.verdicts ?? null : null,
  };
}
