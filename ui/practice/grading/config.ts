// How strictly a take is judged, per instrument, and the three grades with their weights.
// Exports: Grade, GradingConfig, defaultGradingConfig, gradingConfigFor, exerciseGradingConfig,
// gradeWeights, pitchGradeOf, timingGradeOf.

import type { AudioProfile } from '../../model/instruments';
import type { Verdict as Grade } from '../../model/staff';

export type { Grade };

export interface GradingConfig {
  pitch: { excellentCents: number; goodCents: number };
  timing: { excellentMs: number; goodMs: number };
  /** Frames below this confidence count as unvoiced. */
  minConfidence: number;
  /** Shorter segments are dropped. */
  minNoteSeconds: number;
  /** How far a frame may stray from a note's centre and still belong to it. */
  segmentToleranceCents: number;
  passScore: number;
  /** Whether an attack ends the note being held (plucked instruments). */
  onsetsSeparateNotes: boolean;
}

export const defaultGradingConfig: GradingConfig = {
  pitch: { excellentCents: 15, goodCents: 25 },
  timing: { excellentMs: 60, goodMs: 120 },
  minConfidence: 0.85,
  minNoteSeconds: 0.08,
  segmentToleranceCents: 30,
  passScore: 75,
  onsetsSeparateNotes: true,
};

export function gradingConfigFor(instrument: { audio: AudioProfile }, base: GradingConfig = defaultGradingConfig): GradingConfig {
  const { audio } = instrument;
  return {
    ...base,
    segmentToleranceCents: audio.segmentToleranceCents,
    onsetsSeparateNotes: audio.onsetsSeparateNotes,
    minConfidence: audio.minConfidence ?? base.minConfidence,
    minNoteSeconds: audio.minNoteSeconds ?? base.minNoteSeconds,
  };
}

/** The instrument's configuration with the exercise's pass mark. */
export function exerciseGradingConfig(instrument: { audio: AudioProfile }, exercise: { passScore?: number }): GradingConfig {
  return { ...gradingConfigFor(instrument), passScore: exercise.passScore ?? defaultGradingConfig.passScore };
}

export const gradeWeights: Readonly<Record<Grade, number>> = { 'ممتاز': 1, 'جيد': 0.7, 'راجع': 0.25 };

// Errors computed from frequencies land a hair off round bounds; a bound must still hold them.
const slack = 1e-6;

function gradeWithin(magnitude: number, excellent: number, good: number): Grade {
  if (magnitude <= excellent + slack) return 'ممتاز';
  if (magnitude <= good + slack) return 'جيد';
  return 'راجع';
}

export function pitchGradeOf(cents: number, config: GradingConfig): Grade {
  return gradeWithin(Math.abs(cents), config.pitch.excellentCents, config.pitch.goodCents);
}

export function timingGradeOf(seconds: number, config: GradingConfig): Grade {
  return gradeWithin(Math.abs(seconds) * 1000, config.timing.excellentMs, config.timing.goodMs);
}
