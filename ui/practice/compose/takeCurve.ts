// The bands of a graded take's curve: each target at its pitch, over the time it was played (or
// was due, for a timed exercise), coloured by its verdict.
// Exports: takeBands.

import { palette } from '../../model/views/palette';
import type { NoteVerdict } from '../grading/gradeTake';
import type { CurveBand } from './pitchCurve';

// A missed note of a timed exercise is drawn this long when nothing tells how long it was due.
const missedSeconds = 0.3;

function colourOf(verdict: NoteVerdict): string {
  if (verdict.outcome !== 'matched' || verdict.pitchGrade === 'راجع') return palette.review;
  return verdict.pitchGrade === 'جيد' ? palette.good : palette.excellent;
}

/**
 * A timed target sits where it was due, so a curve before or after it shows how early or late the
 * note came; an untimed one sits under the note played for it. An untimed missed note has no place.
 */
export function takeBands(verdicts: readonly NoteVerdict[]): CurveBand[] {
  return verdicts.flatMap((verdict): CurveBand[] => {
    const { expected, played } = verdict;
    const start = expected.tExpected ?? played?.tStart;
    if (start === undefined) return [];
    const length = played ? played.tEnd - played.tStart : missedSeconds;
    return [{ tStart: start, tEnd: start + length, qIndex: expected.qIndex, colour: colourOf(verdict) }];
  });
}
