// What the mirror reports on a take: its drift, its fusion with the audio and the note chosen to show.
import { formatNumber } from '../../model/arabicText';
import type { Onset } from '../../practice/audio/audioEvents';
import type { GradeResult, NoteVerdict } from '../../practice/grading/gradeTake';
import { translate } from '../../practice/strings';
import { drift } from './drift';
import { fuse, palmOf, type FusionReport } from './fusion';
import type { FramingQuality } from '../framing/framing';
import type { MirrorProfile } from '../framing/mirrorProfile';
import { findStrokes } from './strokes';
import type { FrettingSample, PickSample, Point } from '../types';

export type MirrorProblem = 'heardNothingButSaw' | 'sawNothingButHeard';

export interface MirrorNotes {
  usable: boolean;
  attempted: boolean;
  driftPalms: number;
  driftNotable: boolean;
  directionKnown: boolean;
  fusion: FusionReport | null;
  problem: MirrorProblem | null;
  verdicts: readonly NoteVerdict[] | null;
  /** What the take collected, carried only while the development usage log runs. */
  capture?: MirrorCapture;
}

export interface MirrorCapture {
  strokes: readonly PickSample[];
  fretting: readonly FrettingSample[];
  pickPalmWidth: number;
  fps: number;
  clockUncertainty: number;
  clockSynced: boolean;
  playFrom: number | null;
  quality: FramingQuality;
  usableFrames: { good: number; total: number };
  neckSeen: boolean;
}

export const USABLE_SHARE = 0.6;
const PROBLEM_STROKES = 4;
const PROBLEM_SPAN_S = 2;
const PROBLEM_ONSETS = 4;

export interface TakeFrames {
  /** A camera session existed when recording stopped. */
  attempted: boolean;
  good: number;
  total: number;
}

export interface TakeSamples {
  fretting: readonly FrettingSample[];
  picks: readonly PickSample[];
  /** When playing began, on the samples' clock; null when unknown. */
  playStart: number | null;
  /** The neck axis last seen since the take was armed. */
  neckAxis: Point | null;
}

export interface TakeHeard {
  result: GradeResult | null;
  onsets: readonly Onset[];
}

const usableFrames = (f: TakeFrames): boolean => f.attempted && f.total > 0 && f.good / f.total >= USABLE_SHARE;

const seenPlaying = (strokes: number, span: number): boolean => strokes >= PROBLEM_STROKES && span >= PROBLEM_SPAN_S;

/** Where sight and hearing disagree about whether anything was played at all. */
export function problemOf(report: FusionReport): MirrorProblem | null {
  if (report.onsetsHeard === 0 && seenPlaying(report.gesturesSeen, report.gestureSpan)) return 'heardNothingButSaw';
  if (report.onsetsHeard >= PROBLEM_ONSETS && report.gesturesSeen === 0) return 'sawNothingButHeard';
  return null;
}

export function endOfTake(
  frames: TakeFrames, heard: TakeHeard, samples: TakeSamples, profile: Pick<MirrorProfile, 'measurements' | 'authority'>,
): MirrorNotes {
  if (!usableFrames(frames)) {
    return {
      usable: false, attempted: frames.attempted, driftPalms: 0, driftNotable: false, directionKnown: false,
      fusion: null, problem: null, verdicts: null,
    };
  }
  const { playStart } = samples;
  const playing = playStart === null ? samples.fretting : samples.fretting.filter((s) => s.t >= playStart);
  const moved = drift(playing, samples.neckAxis);
  const { result } = heard;
  const fusion = result && profile.measurements
    ? fuse(result, heard.onsets, samples.picks, samples.fretting, palmOf(samples.fretting))
    : null;
  return {
    usable: true, attempted: true,
    driftPalms: moved.driftPalms, driftNotable: moved.notable, directionKnown: moved.directionKnown,
    fusion, problem: fusion && profile.authority ? problemOf(fusion) : null,
    verdicts: result?.verdicts ?? null,
  };
}

/** The frame rate as the usage log reports it: a monitor that has no rate yet counts as 30. */
export const reportedFps = (quality: FramingQuality): number => Math.round(quality.fps) || 30;

export interface CollectedTake extends TakeSamples {
  neckSeen: boolean;
  good: number;
  total: number;
  quality: FramingQuality;
}

/** The development usage log's view of what a take collected, beside the notes drawn from it. */
export function takeCapture(take: CollectedTake, clock: { uncertainty: number; synced: boolean }): MirrorCapture {
  return {
    strokes: take.picks, fretting: take.fretting, pickPalmWidth: palmOf(take.fretting),
    fps: reportedFps(take.quality), clockUncertainty: clock.uncertainty, clockSynced: clock.synced,
    playFrom: take.playStart, quality: take.quality, usableFrames: { good: take.good, total: take.total }, neckSeen: take.neckSeen,
  };
}

/** Hands clearly playing in a well-seen take while not a single onset has arrived. */
export function deafSoFar(
  profile: Pick<MirrorProfile, 'authority'>, onsetsHeard: number, frames: Omit<TakeFrames, 'attempted'>, samples: Pick<TakeSamples, 'fretting' | 'picks'>,
): boolean {
  if (!profile.authority || onsetsHeard > 0 || !usableFrames({ ...frames, attempted: true })) return false;
  const strokes = findStrokes(samples.picks, palmOf(samples.fretting));
  return strokes.length > 0 && seenPlaying(strokes.length, strokes[strokes.length - 1].peakT - strokes[0].peakT);
}

export type MirrorNote =
  | { kind: 'lateFingers'; count: number }
  | { kind: 'fumbledPause' }
  | { kind: 'drift'; palms: number; toward: boolean }
  | { kind: 'cannotSeeStrokes' };

const LEAN_AT = 2;

/** The picture's drift is only worth saying when the ear heard notes going off the same way. */
function pitchLeansOneWay(verdicts: readonly NoteVerdict[] | null): boolean {
  const off = (verdicts ?? []).filter((v) => v.pitchGrade === 'راجع' && v.centsError !== null).map((v) => v.centsError!);
  return off.filter((c) => c > 0).length >= LEAN_AT || off.filter((c) => c <= 0).length >= LEAN_AT;
}

/** At most one note per take, the most useful first. */
export function chooseNote(notes: MirrorNotes): MirrorNote | null {
  const findings = notes.fusion?.findings ?? [];
  const late = findings.find((f) => f.kind === 'lateFingers');
  if (late) return { kind: 'lateFingers', count: late.count };
  if (findings.some((f) => f.kind === 'fumbledPause')) return { kind: 'fumbledPause' };
  if (notes.driftNotable && notes.directionKnown && pitchLeansOneWay(notes.verdicts)) {
    return { kind: 'drift', palms: Math.abs(notes.driftPalms), toward: notes.driftPalms > 0 };
  }
  if (notes.fusion && notes.fusion.onsetsHeard >= PROBLEM_ONSETS && notes.fusion.proof === 0) return { kind: 'cannotSeeStrokes' };
  return null;
}

export function noteText(note: MirrorNote): string {
  switch (note.kind) {
    case 'lateFingers': return translate('vision.fusion.lateFingers', { count: formatNumber(note.count) });
    case 'fumbledPause': return translate('vision.fusion.fumbledPause');
    case 'drift': return translate(note.toward ? 'vision.notes.driftToward' : 'vision.notes.driftAway',
      { palms: formatNumber(Math.round(note.palms * 10) / 10) });
    case 'cannotSeeStrokes': return translate('vision.fusion.cannotSeeStrokes');
  }
}

export const problemTexts: Record<MirrorProblem, string[]> = {
  heardNothingButSaw: ['vision.fusion.micNotHearing', 'vision.fusion.takeVoided'],
  sawNothingButHeard: ['vision.fusion.handsOutOfFrame'],
};

export const explanationText = (e: 'struck' | 'notStruck'): string =>
  translate(e === 'struck' ? 'vision.fusion.explainMissedStruck' : 'vision.fusion.explainMissedNoStroke');
