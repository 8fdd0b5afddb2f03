// Measuring the lowest and highest comfortable sung notes, one held note at a time.
// Exports: VoiceRangeMessages, minSamples, minSeconds, sampleOf, heldNote, MeasureStep,
// takeHeldNote, referenceDriftWarning.

import type { PitchFrame } from '../audio/audioEvents';
import type { VoiceRange } from '../store/progressStore';
import { nearestStep } from '../../model/pitch';

export const VoiceRangeMessages = {
  tooShort: 'لم أسمع نغمة ثابتة طويلة بما يكفي — احبس النغمة ثانيتين على الأقل.',
  unsteady: 'النغمة لم تثبت — جرّب مرة أخرى بنفس واحد.',
  notHigher: 'النغمة العليا ليست أعلى من الدنيا — أعد المحاولة.',
} as const;

export const minSamples = 20;
export const minSeconds = 2;
const minConfidence = 0.7;
const maxSpreadCents = 40;
const maxReferenceDriftHz = 4;

/** A confident voiced frame as a fractional quarter-tone index; anything else is no sample. */
export function sampleOf(frame: PitchFrame, refA4: number): number | null {
  if (frame.f0 == null || !(frame.f0 > 0) || frame.conf < minConfidence) return null;
  const step = nearestStep(frame.f0, refA4);
  return step.qIndex + step.centsOffset / 50;
}

/** The held note of one measurement, or the reason it is refused. */
export function heldNote(samples: readonly number[], elapsedSeconds: number): { note: number } | { error: string } {
  const n = samples.length;
  if (elapsedSeconds < minSeconds || n < minSamples) return { error: VoiceRangeMessages.tooShort };
  const sorted = [...samples].sort((a, b) => a - b);
  const low = sorted[Math.floor(0.1 * n)];
  const high = sorted[Math.floor(0.9 * n)];
  if ((high - low) * 50 > maxSpreadCents) return { error: VoiceRangeMessages.unsteady };
  return { note: Math.round(sorted[Math.floor(n / 2)]) };
}

export interface MeasureStep {
  /** The low note waiting for its high partner, or null. */
  heldLow: number | null;
  range?: VoiceRange;
  error?: string;
}

/** The first good note is the low one; the next, if higher, completes the range. */
export function takeHeldNote(heldLow: number | null, note: number, refA4: number): MeasureStep {
  if (heldLow === null) return { heldLow: note };
  if (note <= heldLow) return { heldLow, error: VoiceRangeMessages.notHigher };
  return { heldLow: null, range: { low: heldLow, high: note, refA4 } };
}

/** A range measured under another reference pitch no longer names the same notes. */
export function referenceDriftWarning(range: VoiceRange | null, refA4: number): string | null {
  if (!range || Math.abs(range.refA4 - refA4) <= maxReferenceDriftHz) return null;
  return `قِيس مداك على مرجع ${range.refA4} هرتز، وأنت الآن على ${refA4} — أعد القياس ليبقى دقيقاً.`;
}
