// What the tuner reads from one pitch frame, and the texts of its course buttons.
// Exports: TunerStatusKey, TunerReading, inTuneCents, sikahTrainingNotes, tunerReading,
// frequencyText, courseFrequencyText, sikahButtonName.

import { formatNumber, isolateNoteNames, itemSeparator, type NumeralMode, numeralMode } from '../../model/arabicText';
import type { Course } from '../../model/instruments';
import { type SpelledNote, defaultSpelling } from '../../model/notes';
import { centsFrom, frequencyOf, nearestStep } from '../../model/pitch';

export type TunerStatusKey = 'tuner.waiting' | 'tuner.inTune' | 'tuner.tooLow' | 'tuner.tooHigh';

export interface TunerReading {
  note: SpelledNote | null;
  cents: number | null;
  status: TunerStatusKey;
}

/** A string within this many cents of its note needs no turning of the peg. */
export const inTuneCents = 8;

/** The sīkāh card's notes: E half-flat and B half-flat, in the middle and low registers. */
export const sikahTrainingNotes: readonly string[] = ['Ed4', 'Bd4', 'Ed3', 'Bd3'];

function statusOf(cents: number): TunerStatusKey {
  if (Math.abs(cents) <= inTuneCents) return 'tuner.inTune';
  return cents < 0 ? 'tuner.tooLow' : 'tuner.tooHigh';
}

/**
 * With a chosen course the deviation is measured from its open note and left unbounded, so a
 * string tuned an octave off reads about ±1200; automatically the nearest quarter tone is named.
 */
export function tunerReading(f0: number | null | undefined, course: Course | null, refA4: number): TunerReading {
  if (f0 == null || !(f0 > 0)) return { note: null, cents: null, status: 'tuner.waiting' };
  if (course) {
    const cents = centsFrom(f0, course.open, refA4);
    return { note: defaultSpelling(course.open), cents, status: statusOf(cents) };
  }
  const step = nearestStep(f0, refA4);
  return { note: defaultSpelling(step.qIndex), cents: step.centsOffset, status: statusOf(step.centsOffset) };
}

/** Any oud is tuned by the tuning of the settings; other instruments by their own courses. */
/**
 * The detected frequency to a tenth of a hertz, in the numerals the student chose: Arabic-Indic
 * digits with the Arabic decimal separator and "هرتز", or Latin digits with "Hz" — not Arabic
 * digits beside a Latin point and unit ("٨٧.٣ Hz").
 */
export function frequencyText(hz: number, digits: NumeralMode): string {
  const value = formatNumber(Math.round(hz * 10) / 10, digits);
  return digits === 'arabic' ? `${value.replace('.', '\u066B')} هرتز` : `${value} Hz`;
}

/** A course button's small line: its note name (Latin, as written, kept apart from the Arabic) and open frequency. */
export function courseFrequencyText(course: Course, refA4: number): string {
  return `${isolateNoteNames(course.openSpec)}${itemSeparator}${frequencyText(frequencyOf(course.open, refA4), numeralMode())}`;
}

export function sikahButtonName(note: SpelledNote): string {
  return note.arabicName ?? note.solfege;
}
