// The picture read against what the microphone heard: strokes matched to onsets after the
// camera's lag, missed notes explained, late fingers and fumbled pauses found. Advice only.
import type { Onset } from '../../practice/audio/audioEvents';
import type { GradeResult, NoteVerdict } from '../../practice/grading/gradeTake';
import type { PlayedNote } from '../../practice/grading/segmenter';
import { distance } from '../capture/geometry';
import { upperMedian } from './handStats';
import { findStrokes, type Stroke } from './strokes';
import type { FrettingSample, PickSample } from '../types';

export type FindingKind = 'lateFingers' | 'fumbledPause';
export type Explanation = 'struck' | 'notStruck';

export interface Finding {
  kind: FindingKind;
  count: number;
  noteIndices: number[];
}

export interface FusionReport {
  findings: Finding[];
  gesturesSeen: number;
  onsetsHeard: number;
  proof: number;
  proven: boolean;
  biasSeconds: number;
  explanations: Record<number, Explanation>;
  gestureSpan: number;
}

const MATCH_S = 0.15;
const BIAS_SEARCH_S = 0.3;
const LEAST_BIAS_PAIRS = 3;
const PROOF_SHARE = 0.6;
const PROOF_ONSETS = 4;
const FRETTING_LEAST = 6;
const LATE_WINDOW_S = 0.12;
const SETTLED_S = 0.05;
// A resting hand's landmarks seldom stray from where they sit by more than three times their
// typical jitter between frames; a hand that far away is still on its way.
const JITTER_MARGIN = 3;
const LEAST_REACH_PALMS = 0.1;
const PAUSE_S = 1.2;
const MISSED_WINDOW_S = 0.4;
const LEAST_COVERAGE = 0.8;
const MISSED_MARGIN_S = 0.05;
const SHOWN_AT: Record<FindingKind, number> = { lateFingers: 2, fumbledPause: 1 };

const near = (a: number, b: number, within: number): boolean => Math.abs(a - b) <= within;

/** The typical lag of an onset after the stroke that made it: the upper median of the closest pairs. */
export function strokeBias(onsets: readonly Onset[], strokes: readonly Stroke[]): number {
  const lags: number[] = [];
  for (const onset of onsets) {
    let best: number | null = null;
    for (const s of strokes) {
      const lag = onset.t - s.peakT;
      if (Math.abs(lag) <= BIAS_SEARCH_S && (best === null || Math.abs(lag) < Math.abs(best))) best = lag;
    }
    if (best !== null) lags.push(best);
  }
  return lags.length < LEAST_BIAS_PAIRS ? 0 : upperMedian(lags);
}

/** The fretting samples' palm width, which also measures the picking hand. */
export function palmOf(fretting: readonly FrettingSample[]): number {
  return upperMedian(fretting.map((s) => s.palmWidth));
}

export function fuse(
  result: GradeResult, onsets: readonly Onset[], picks: readonly PickSample[], fretting: readonly FrettingSample[], palm: number,
): FusionReport {
  const strokes = findStrokes(picks, palm);
  const biasSeconds = strokeBias(onsets, strokes);
  const corrected = strokes.map((s) => ({ ...s, peakT: s.peakT + biasSeconds }));
  const matched = onsets.filter((o) => corrected.some((s) => near(s.peakT, o.t, MATCH_S))).length;
  const proof = onsets.length === 0 ? 0 : matched / onsets.length;
  const proven = onsets.length >= PROOF_ONSETS && proof >= PROOF_SHARE;
  const report: FusionReport = {
    findings: [], gesturesSeen: strokes.length, onsetsHeard: onsets.length, proof, proven, biasSeconds, explanations: {},
    gestureSpan: strokes.length === 0 ? 0 : strokes[strokes.length - 1].peakT - strokes[0].peakT,
  };
  if (picks.length === 0 && fretting.length === 0) return report;
  if (proven && picks.length > 0) report.explanations = explainMissed(result.verdicts, onsets, picks, corrected);
  report.findings = [lateFingers(result.verdicts, onsets, fretting), fumbledPauses(result.verdicts, fretting)]
    .filter((f): f is Finding => f !== null && f.count >= SHOWN_AT[f.kind]);
  return report;
}

type Played = NoteVerdict & { played: PlayedNote };
const hasPlayed = (v: NoteVerdict): v is Played => v.played !== null;

/** The stretch a missed note should have filled: from the previous played note's end to the next one's start. */
function missedWindow(verdicts: readonly NoteVerdict[], i: number): { from: number | null; to: number | null } {
  const before = verdicts.slice(0, i).reverse().find(hasPlayed);
  const after = verdicts.slice(i + 1).find(hasPlayed);
  return { from: before?.played.tEnd ?? null, to: after?.played.tStart ?? null };
}

/** The share of the window's expected camera frames that arrived. */
export function coverage(picks: readonly PickSample[], from: number, to: number): number {
  if (picks.length < 3) return 0;
  const steps = picks.slice(1).map((p, i) => p.t - picks[i].t).filter((d) => d > 0);
  const typical = upperMedian(steps);
  if (typical <= 0) return 0;
  const inside = picks.filter((p) => p.t >= from && p.t <= to).length;
  return inside / Math.max(1, (to - from) / typical);
}

function explainMissed(
  verdicts: readonly NoteVerdict[], onsets: readonly Onset[], picks: readonly PickSample[], corrected: readonly Stroke[],
): Record<number, Explanation> {
  const heard = (s: Stroke) => onsets.some((o) => near(s.peakT, o.t, MATCH_S));
  const heardTravel = upperMedian(corrected.filter(heard).map((s) => s.netPalms));
  const windows = verdicts.map((v, i) => (v.outcome === 'missed' ? missedWindow(verdicts, i) : null));
  const explanations: Record<number, Explanation> = {};
  windows.forEach((w, i) => {
    if (!w || w.from === null || w.to === null || w.to - w.from < MISSED_WINDOW_S) return;
    // Several notes missed in one silence cannot be told apart by what the camera saw there.
    if (windows.some((o, j) => j !== i && o && o.from === w.from && o.to === w.to)) return;
    if (coverage(picks, w.from, w.to) < LEAST_COVERAGE) return;
    const inside = corrected.filter((s) => s.peakT > w.from! && s.peakT < w.to!);
    if (inside.length === 0) {
      explanations[verdicts[i].index] = 'notStruck';
      return;
    }
    const [only] = inside;
    const clear = only.peakT - w.from! > MISSED_MARGIN_S && w.to! - only.peakT > MISSED_MARGIN_S;
    const full = heardTravel <= 0 || only.netPalms >= 0.5 * heardTravel;
    if (inside.length === 1 && !heard(only) && clear && full) explanations[verdicts[i].index] = 'struck';
  });
  return explanations;
}

/**
 * How far the hand's centre moves between consecutive frames, typically, in palm widths: the
 * upper median, which on a hand that rests most of the take is the landmarker's own jitter.
 */
export function handJitter(fretting: readonly FrettingSample[], palm: number): number {
  if (palm <= 0) return 0;
  return upperMedian(fretting.slice(1).map((s, i) => distance(s.hand, fretting[i].hand) / palm));
}

/**
 * When the fingers arrived before the strike, in seconds before it; null when not measurable.
 * Positions rather than speeds decide: a hand is on its way while it lies more than `reach` palm
 * widths from where it is at the strike, and jitter between frames, which grows into a speed the
 * faster the camera runs, stays inside a reach sized to it.
 */
function settleTime(fretting: readonly FrettingSample[], strike: number, reach: number, palm: number): number | null {
  const window = fretting.filter((s) => s.t >= strike - LATE_WINDOW_S && s.t <= strike);
  // A hand first seen inside the settled span cannot be seen to have settled in time.
  if (window.length < 2 || strike - window[0].t < SETTLED_S) return null;
  const rest = window[window.length - 1].hand;
  for (let i = window.length - 2; i >= 0; i--) {
    if (distance(window[i].hand, rest) / palm > reach) return strike - window[i + 1].t;
  }
  return strike - window[0].t;
}

function strikeTime(note: PlayedNote, onsets: readonly Onset[]): number {
  let best: Onset | null = null;
  for (const o of [...onsets].sort((a, b) => a.t - b.t)) {
    if (near(o.t, note.tStart, MATCH_S) && (best === null || Math.abs(o.t - note.tStart) < Math.abs(best.t - note.tStart))) best = o;
  }
  return best?.t ?? note.tStart;
}

export function lateFingers(verdicts: readonly NoteVerdict[], onsets: readonly Onset[], fretting: readonly FrettingSample[]): Finding | null {
  const palm = palmOf(fretting);
  if (fretting.length < FRETTING_LEAST || palm <= 0) return null;
  const reach = Math.max(LEAST_REACH_PALMS, JITTER_MARGIN * handJitter(fretting, palm));
  let measured = 0;
  const late: number[] = [];
  for (const v of verdicts.filter(hasPlayed)) {
    const settle = settleTime(fretting, strikeTime(v.played, onsets), reach, palm);
    if (settle === null) continue;
    measured += 1;
    if (settle < SETTLED_S) late.push(v.index);
  }
  const quota = Math.max(3, Math.ceil(0.4 * measured));
  return late.length >= quota ? { kind: 'lateFingers', count: late.length, noteIndices: late } : null;
}

function pathOf(samples: readonly FrettingSample[]): { path: number; net: number } | null {
  const palm = palmOf(samples);
  if (samples.length < 3 || palm <= 0) return null;
  let path = 0;
  for (let i = 1; i < samples.length; i++) path += distance(samples[i].centre, samples[i - 1].centre);
  return { path: path / palm, net: distance(samples[0].centre, samples[samples.length - 1].centre) / palm };
}

export function fumbledPauses(verdicts: readonly NoteVerdict[], fretting: readonly FrettingSample[]): Finding | null {
  if (fretting.length < FRETTING_LEAST) return null;
  const fumbled: number[] = [];
  verdicts.forEach((second, i) => {
    const first = verdicts[i - 1];
    if (i === 0 || !hasPlayed(first) || !hasPlayed(second)) return;
    const { tEnd } = first.played;
    const { tStart } = second.played;
    // Times come as differences of float seconds; a pause of exactly 1.2 s must not fall just short.
    if (tStart - tEnd < PAUSE_S - 1e-9) return;
    const walk = pathOf(fretting.filter((s) => s.t >= tEnd && s.t <= tStart));
    // A hand back exactly 0.4 of its path away is fumbling; rounding of the distances must not decide it.
    if (walk && walk.path > 1.5 && walk.net <= 0.4 * walk.path + 1e-9) fumbled.push(second.index);
  });
  return { kind: 'fumbledPause', count: fumbled.length, noteIndices: fumbled };
}
