// Staff writing: placing a scale letter by letter and checking it degree by degree.
// Exports: writeAnswer, nextNote, writeProblems, writeScore, writeVerdicts.

import { ordinalFeminine } from '../../model/arabicText';
import type { AccidentalId } from '../../model/accidentals';
import { scaleById, scaleNotes } from '../../model/catalogues';
import { type SpelledNote, makeNote } from '../../model/notes';
import type { Verdict } from '../store/progressStore';

export function writeAnswer(scaleId: string): { nameAr: string; notes: SpelledNote[] } {
  const scale = scaleById(scaleId);
  return { nameAr: scale.nameAr, notes: scaleNotes(scale) };
}

/**
 * The first note sits in the answer's first octave; each later one climbs from the previous, into
 * the next octave when its letter is not above the previous letter (C after B, or C after C).
 */
export function nextNote(placed: readonly SpelledNote[], answer: readonly SpelledNote[], letter: number, accidental: AccidentalId): SpelledNote {
  const previous = placed[placed.length - 1];
  const octave = !previous ? answer[0].octave : letter > previous.letter ? previous.octave : previous.octave + 1;
  return makeNote(letter, accidental, octave);
}

function accidentalNeed(note: SpelledNote): string {
  return note.accidental.id === 'natural' ? `${note.solfege} طبيعية بلا علامة` : `${note.solfege} ${note.accidental.nameAr}`;
}

export function writeProblems(placed: readonly SpelledNote[], answer: readonly SpelledNote[], scaleNameAr: string): string[] {
  const problems: string[] = [];
  answer.forEach((expected, i) => {
    const ordinal = ordinalFeminine(i + 1);
    const note = placed[i];
    if (!note) problems.push(`الدرجة ${ordinal} ناقصة`);
    else if (note.letter !== expected.letter) problems.push(`الدرجة ${ordinal} يجب أن تكون ${expected.solfege}، لا ${note.solfege}`);
    else if (note.accidental.id !== expected.accidental.id) problems.push(`الدرجة ${ordinal} في ${scaleNameAr} تحتاج ${accidentalNeed(expected)}`);
  });
  return problems;
}

export function writeScore(problemCount: number, total: number): number {
  return Math.round(((total - problemCount) / total) * 100);
}

export function writeVerdicts(placed: readonly SpelledNote[], answer: readonly SpelledNote[]): Verdict[] {
  return answer.map((expected, i) => ({
    qIndex: expected.qIndex,
    centsError: null,
    outcome: placed[i]?.qIndex === expected.qIndex ? 'matched' : 'wrong',
  }));
}
