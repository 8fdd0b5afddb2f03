// What free play says about a heard frequency: its name, register and place on the instrument.
// Exports: FreePlayPlace, FreePlayReading, freePlayPlace, freePlayReading.

import {
  type Instrument, type OudPosition, type Stop, easiestOudPosition, firstCourseStop, oudPositionText, playedCourses, stopText,
} from '../../model/instruments';
import { type SpelledNote, defaultSpelling } from '../../model/notes';
import { nearestStep } from '../../model/pitch';

/** A place in words, with the oud position or the stop that the drawing marks. */
export type FreePlayPlace = { text: string; oud: OudPosition } | { text: string; stop: Stop };

export interface FreePlayReading {
  note: SpelledNote;
  cents: number;
  place: FreePlayPlace | null;
}

/**
 * The oud is placed on the courses of the tuning chosen, as the tuner shows them, so a sixth
 * course holds the notes below F2; other instruments take their stop on the lowest course.
 */
export function freePlayPlace(qIndex: number, instrument: Instrument, tuningId: string | null): FreePlayPlace | null {
  if (instrument.layout === 'none') return null;
  if (instrument.layout === 'dastan') {
    const courses = playedCourses(instrument, tuningId);
    const oud = easiestOudPosition(qIndex, courses);
    return oud ? { text: oudPositionText(oud, courses), oud } : null;
  }
  const stop = firstCourseStop(qIndex, instrument);
  return stop ? { text: stopText(stop, instrument), stop } : null;
}

export function freePlayReading(
  f0: number | null | undefined, refA4: number, instrument: Instrument, tuningId: string | null,
): FreePlayReading | null {
  if (f0 == null || !(f0 > 0)) return null;
  const step = nearestStep(f0, refA4);
  return { note: defaultSpelling(step.qIndex), cents: step.centsOffset, place: freePlayPlace(step.qIndex, instrument, tuningId) };
}
