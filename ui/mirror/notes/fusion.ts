// The picture read against what the microphone heard: strokes matched to onsets after the
// camera's lag, missed notes explained, late fingers and fumbled pauses found. Advice only.
import type { Onset } from '../../practice/audio/audioEvents';
import type { GradeResult, NoteVerdict } from '../../practice/grading/gradeTake';
import type { PlayedNote } from '../../practice/grading/segmenter';
import { distance } from '../capture/geometry';
import { percentile, pointSpeeds, upperMedian } from './handStats';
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

const centreSamples = (samples: readonly FrettingSample[]) => samples.map((s) => ({ t: s.t, point: s.centre }));

/** When the fingers last moved before the strike, in seconds before it; null when not measurable. */
function settleTime(fretting: readonly FrettingSample[], strike: number, settleSpeed: number): number | null {
  const window = fretting.filter((s) => s.t >= strike - LATE_WINDOW_S && s.t <= strike);
  const palm = palmOf(window);
  if (window.length < 3 || palm <= 0) return null;
  for (let i = window.length - 1; i > 0; i--) {
    const dt = window[i].t - window[i - 1].t;
    if (dt > 1e-6 && distance(window[i].centre, window[i - 1].centre) / dt / palm > settleSpeed) return strike - window[i].t;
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
  if (fretting.length < FRETTING_LEAST) return null;
  const resting = fretting.length >= 3 ? percentile(pointSpeeds(centreSamples(fretting), palmOf(fretting)), 0.1) : 0;
  const settleSpeed = Math.min(1.5, Math.max(0.4, 3 * resting));
  let measured = 0;
  const late: number[] = [];
  for (const v of verdicts.filter(hasPlayed)) {
    const settle = settleTime(fretting, strikeTime(v.played, onsets), settleSpeed);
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
