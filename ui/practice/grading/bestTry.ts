// A capture may hold several runs at the exercise separated by pauses: the best run counts, and a
// capture that does not resemble the exercise at all is recognised as free play.
// Exports: BestOfResult, defaultTryGapSeconds, splitTries, gradeBestTry.

import type { GradingConfig } from './config';
import { type GradeResult, gradeTake } from './gradeTake';
import type { PlayedNote } from './segmenter';
import type { TargetNote } from './targets';

export interface BestOfResult {
  result: GradeResult;
  /** Number of the try that counted, from 1; null when the whole capture counted. */
  chosen: number | null;
  attempts: number;
  freePlay: boolean;
}

export const defaultTryGapSeconds = 2.5;

export function splitTries(played: readonly PlayedNote[], gap = defaultTryGapSeconds): PlayedNote[][] {
  const tries: PlayedNote[][] = [];
  played.forEach((note, i) => {
    if (i === 0 || note.tStart - played[i - 1].tEnd >= gap) tries.push([]);
    tries[tries.length - 1].push(note);
  });
  return tries;
}

function looksLikeFreePlay(result: GradeResult, counted: number, targets: number): boolean {
  const matched = result.verdicts.filter((v) => v.outcome === 'matched').length;
  return targets >= 4 && counted > 0 && matched < 0.3 * targets && counted >= 2 * targets;
}

export function gradeBestTry(
  played: readonly PlayedNote[], targets: readonly TargetNote[], config: GradingConfig, title: string,
  timing: boolean, gap = defaultTryGapSeconds,
): BestOfResult {
  const whole = gradeTake(played, targets, config, title, timing);
  // A timed take is measured against the beats of one run, so it is never split.
  if (timing) return { result: whole, chosen: null, attempts: 1, freePlay: false };
  const tries = splitTries(played, gap);
  let best: { index: number; result: GradeResult } | null = null;
  for (const [index, notes] of tries.entries()) {
    const result = gradeTake(notes, targets, config, title, timing);
    if (!best || result.score > best.result.score) best = { index, result };
  }
  const chosen = best && whole.score <= best.result.score ? best : null;
  const result = chosen ? chosen.result : whole;
  const counted = chosen ? tries[chosen.index].length : played.length;
  return {
    result,
    chosen: chosen ? chosen.index + 1 : null,
    attempts: tries.length,
    freePlay: looksLikeFreePlay(result, counted, targets.length),
  };
}
