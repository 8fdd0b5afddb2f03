// The play-exercise screen's decisions as plain functions: what a take stores, when it may store
// it, how the staff and the fingering are coloured, and what a demonstration plays.
// Exports: Phase, LiveProgress, FingeringPlace, attemptRecord, mirrorAllowsStoring, mayStoreAttempt, staffGrades,
// fingeringTone, fingeringPlaces, boardReach, scoreTone, gradeBadge, demonstrationOptions, TakeRecordInput,
// takeRecord.

import { localDigits } from '../../model/arabicText';
import { type AudioProfile, type Course, fiveCourseOud, oudPositionText } from '../../model/instruments';
import type { Tone } from '../../model/views/palette';
import type { Fingering } from '../curriculum/types';
import type { BestOfResult } from '../grading/bestTry';
import type { Grade, GradingConfig } from '../grading/config';
import type { NoteVerdict } from '../grading/gradeTake';
import type { DegreeMark, LiveStatus } from '../grading/liveTracker';
import type { TargetNote, TargetSource } from '../grading/targets';
import type { Onset, PitchFrame } from '../audio/audioEvents';
import type { Attempt } from '../store/progressStore';
import type { MirrorNotes } from '../../mirror/notes/takeNotes';

export type Phase = 'idle' | 'countIn' | 'listening' | 'graded';

/** What the live panel reports to the screen. */
export interface LiveProgress {
  cursor: number;
  marks: DegreeMark[];
  status: LiveStatus;
}

export function attemptRecord(exerciseId: string, best: BestOfResult, gradedAt: Date): Omit<Attempt, 'id'> {
  const { result } = best;
  return {
    exerciseId,
    startedAt: gradedAt.toISOString(),
    score: result.score,
    passed: result.passed,
    verdicts: result.verdicts.map((v) => ({ qIndex: v.expected.qIndex, centsError: v.centsError, outcome: v.outcome })),
  };
}

/**
 * With the camera mirror on, an attempt waits for the mirror's notes on the take, and is not kept
 * when the camera saw playing that the microphone never heard.
 */
export function mirrorAllowsStoring(mirrorOn: boolean, notes: Pick<MirrorNotes, 'problem'> | null): boolean {
  return !mirrorOn || (notes !== null && notes.problem !== 'heardNothingButSaw');
}

/** Only measured instruments keep scores; free play only when the student says it was a try. */
export function mayStoreAttempt(measured: boolean, freePlay: boolean, countedAnyway: boolean): boolean {
  return measured && (!freePlay || countedAnyway);
}

const isGrade = (mark: DegreeMark | undefined): mark is Grade => mark === 'ممتاز' || mark === 'جيد' || mark === 'راجع';

/** One colour per staff note: the final grade once graded (a missed note reads as review), else the live mark. */
export function staffGrades(count: number, verdicts: readonly NoteVerdict[] | null, marks: readonly DegreeMark[] | null): (Grade | null)[] {
  return Array.from({ length: count }, (_, i) => {
    if (verdicts) return verdicts[i] ? verdicts[i].pitchGrade ?? 'راجع' : null;
    const mark = marks?.[i];
    return isGrade(mark) ? mark : null;
  });
}

export function fingeringTone(grade: Grade | null, current: boolean, phase: Phase): Tone {
  if (grade === 'راجع') return 'wrong';
  if (grade) return 'correct';
  if (current) return 'active';
  if (phase === 'listening' || phase === 'countIn') return 'ghost';
  return 'target';
}

export interface FingeringPlace {
  course: number;
  dastan: number;
  label: string;
  text: string;
}

/** The fingering on the five-course board; an entry naming no course of it is left out. */
export function fingeringPlaces(fingering: readonly Fingering[], courses: readonly Course[] = fiveCourseOud): (FingeringPlace | null)[] {
  return fingering.map((entry, i) => {
    const course = courses.findIndex((c) => c.nameAr === entry.course);
    if (course < 0) return null;
    const position = { course, dastan: entry.dastan };
    return { ...position, label: localDigits(String(i + 1)), text: oudPositionText(position, courses) };
  });
}

/**
 * The highest dastān the board draws: the usual first five, or further when a place of the
 * exercise lies beyond them (a saved melody can reach dastān 9), so no place is left unmarked.
 */
export function boardReach(places: readonly (FingeringPlace | null)[], usual = 5): number {
  return places.reduce((reach, place) => (place ? Math.max(reach, Math.ceil(place.dastan)) : reach), usual);
}

export function scoreTone(score: number): 'excellent' | 'good' | 'review' {
  if (score >= 90) return 'excellent';
  if (score >= 75) return 'good';
  return 'review';
}

const badges: Readonly<Record<Grade, string>> = { 'ممتاز': '✓', 'جيد': '~', 'راجع': '✗' };
const gradeTones: Readonly<Record<Grade, 'excellent' | 'good' | 'review'>> = { 'ممتاز': 'excellent', 'جيد': 'good', 'راجع': 'review' };

/** The badge of a verdict row: a missed note shows the cross in the review tone. */
export function gradeBadge(verdict: NoteVerdict): { symbol: string; grade: Grade; tone: 'excellent' | 'good' | 'review' } {
  const grade = verdict.pitchGrade ?? 'راجع';
  return { symbol: badges[grade], grade, tone: gradeTones[grade] };
}

/**
 * The simulated notes of a demonstration: clean at +3 cents, or with a quarter-tone slip on the
 * third note and a loose sixth. A timed exercise holds each note for its beats, so the clean run
 * also keeps time.
 */
export function demonstrationOptions(exercise: TargetSource, targets: readonly TargetNote[], withMistakes: boolean) {
  const centsOffsets = targets.map((_, i) => (!withMistakes ? 3 : i === 2 ? -48 : i === 5 ? 22 : 4));
  const metronome = exercise.metronome;
  return {
    notes: targets.map((t) => t.qIndex),
    centsOffsets,
    startAt: targets[0]?.tExpected ?? 0,
    ...(metronome ? { noteSeconds: (60 / metronome.bpm) * metronome.beatsPerNote } : {}),
  };
}

const round = (value: number, step: number): number => Math.round(value / step) * step;

export interface TakeRecordInput {
  exerciseId: string;
  gradedAt: Date;
  timed: boolean;
  instrumentId: string;
  config: GradingConfig;
  audioProfile: AudioProfile;
  refA4: number;
  latencyMs: number;
  targets: readonly TargetNote[];
  frames: readonly PitchFrame[];
  onsets: readonly Onset[];
  best: BestOfResult;
}

/** The development usage log's record of a graded take, with the frames rounded to what matters. */
export function takeRecord(input: TakeRecordInput): Record<string, unknown> {
  const { best, frames, onsets, gradedAt, ...rest } = input;
  return {
    ...rest,
    at: gradedAt.toISOString(),
    frames: frames.map((f) => [round(f.t, 1e-4), f.f0 === null ? null : round(f.f0, 0.01), round(f.conf, 0.001)]),
    onsets: onsets.map((o) => ({ t: round(o.t, 1e-4), strength: o.strength })),
    result: best.result,
    chosen: best.chosen,
    attempts: best.attempts,
    freePlay: best.freePlay,
  };
}
