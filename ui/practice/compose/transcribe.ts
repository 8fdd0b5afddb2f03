// From a captured take to a written melody, with the note-cutting settings of each sound source.
// Exports: TakeFrame, sourceConfig, smoothingParamsFor, isSung, Transcription, transcribeTake, transcribe.

import type { Instrument } from '../../model/instruments';
import { defaultGradingConfig, gradingConfigFor, type GradingConfig } from '../grading/config';
import { segmentTake, type OnsetIn } from '../grading/segmenter';
import type { Melody, Source } from './melody';
import { quantise } from './rhythm';
import { defaultSmoothingParams, smoothFrames, type SmoothFrame, type SmoothingParams } from './smoothing';

export type TakeFrame = SmoothFrame;

// A hummed pitch wavers more and starts less cleanly than a plucked string, so it is trusted at a
// lower confidence and cut more loosely; sung words break the sound more often still.
const voiceConfig: GradingConfig = { ...defaultGradingConfig, minConfidence: 0.7, minNoteSeconds: 0.14, segmentToleranceCents: 35 };
const songConfig: GradingConfig = { ...voiceConfig, minConfidence: 0.62, minNoteSeconds: 0.12 };

export function sourceConfig(source: Source, instrument: Instrument): GradingConfig {
  if (source === 'voice') return voiceConfig;
  if (source === 'song') return songConfig;
  return gradingConfigFor(instrument);
}

export const isSung = (source: Source): boolean => source !== 'oud';

/** The defaults, the source's own setting, then the student's changes. */
export function smoothingParamsFor(source: Source, changes: Partial<SmoothingParams> = {}): SmoothingParams {
  // Words cut the sound with consonants as loud as the vowels, so a gap is not judged by its quiet.
  const own: Partial<SmoothingParams> = source === 'song' ? { breathQuiet: 1 } : {};
  return { ...defaultSmoothingParams, ...own, ...changes };
}

export interface TranscribeOptions {
  source: Source;
  /** The tempo the take was played at, or none to guess it. */
  bpm: number | null;
  refA4: number;
  smooth: boolean;
  smoothingChanges?: Partial<SmoothingParams>;
  instrument: Instrument;
}

/** A written melody and, when it was smoothed, the smoothed curve it was written from. */
export interface Transcription {
  melody: Melody;
  smoothedFrames?: readonly TakeFrame[];
}

export function transcribeTake(frames: readonly TakeFrame[], onsets: readonly OnsetIn[], options: TranscribeOptions): Transcription {
  const { source, bpm, refA4, instrument } = options;
  const config = sourceConfig(source, instrument);
  // Only a struck string has attacks that mark where notes part.
  const attacks = source === 'oud' ? onsets : [];
  const plain = segmentTake(frames, attacks, config, refA4);
  if (!options.smooth || !isSung(source)) return { melody: quantise(plain, bpm) };
  const smoothed = smoothFrames(frames, refA4, smoothingParamsFor(source, options.smoothingChanges), config.minConfidence);
  const melody = quantise(segmentTake(smoothed.frames, attacks, config, refA4), bpm);
  return { melody: { ...melody, smoothing: { ...smoothed.report, plainNotes: plain.length } }, smoothedFrames: smoothed.frames };
}

export function transcribe(frames: readonly TakeFrame[], onsets: readonly OnsetIn[], options: TranscribeOptions): Melody {
  return transcribeTake(frames, onsets, options).melody;
}
