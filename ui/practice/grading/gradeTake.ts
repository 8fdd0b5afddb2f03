// Judges a whole take: a verdict with an Arabic sentence for every target, the extra notes, a
// score out of 100, the pass mark, a headline and the note that most needs practice.
// Exports: Outcome, NoteVerdict, ExtraNote, GradeResult, gradeTake, playedName.

import { formatMagnitude, formatMillis, ordinalFeminine } from '../../model/arabicText';
import { shortNoteLabel, spellingNearLetter } from '../../model/notes';
import { centsPerStep } from '../../model/pitch';
import { translate } from '../strings';
import { alignNotes } from './align';
import { type Grade, type GradingConfig, gradeWeights, pitchGradeOf, timingGradeOf } from './config';
import type { PlayedNote } from './segmenter';
import type { TargetNote } from './targets';

export type Outcome = 'matched' | 'wrong' | 'missed';

export interface NoteVerdict {
  index: number;
  expected: TargetNote;
  played: PlayedNote | null;
  outcome: Outcome;
  centsError: number | null;
  pitchGrade: Grade | null;
  timingError: number | null;
  timingGrade: Grade | null;
  messageAr: string;
}

export interface ExtraNote {
  played: PlayedNote;
  afterIndex: number;
  messageAr: string;
}

export interface GradeResult {
  verdicts: NoteVerdict[];
  extras: ExtraNote[];
  score: number;
  passed: boolean;
  headlineAr: string;
  weakest: NoteVerdict | null;
}

/** A played note named in the terms of the letter that was expected (E half-flat, not F half-flat…). */
export function playedName(qIndex: number, expectedLetter: number): string {
  return shortNoteLabel(spellingNearLetter(qIndex, expectedLetter));
}

function missedVerdict(index: number, target: TargetNote): NoteVerdict {
  return {
    index, expected: target, played: null, outcome: 'missed', centsError: null, pitchGrade: null,
    timingError: null, timingGrade: null,
    messageAr: translate('feedback.missed', { ordinal: ordinalFeminine(index + 1), name: target.nameAr }),
  };
}

function pitchMessage(index: number, target: TargetNote, played: PlayedNote, centsError: number, grade: Grade): string {
  const name = target.nameAr;
  if (played.qIndex !== target.qIndex) {
    const values = { playedName: playedName(played.qIndex, target.letter), name, ordinal: ordinalFeminine(index + 1) };
    return translate(Math.abs(played.qIndex - target.qIndex) === 1 ? 'feedback.wrongQuarter' : 'feedback.wrongNote', values);
  }
  if (grade === 'ممتاز') return translate('feedback.perfect', { name });
  return translate('feedback.slightlyOff', { name, cents: formatMagnitude(centsError) });
}

function playedVerdict(
  index: number, target: TargetNote, played: PlayedNote, config: GradingConfig, timing: boolean,
): NoteVerdict {
  const centsError = (played.qIndex - target.qIndex) * centsPerStep + played.centsOffset;
  const pitchGrade = pitchGradeOf(centsError, config);
  let messageAr = pitchMessage(index, target, played, centsError, pitchGrade);
  let timingError: number | null = null;
  let timingGrade: Grade | null = null;
  if (timing && target.tExpected !== undefined) {
    timingError = played.tStart - target.tExpected;
    timingGrade = timingGradeOf(timingError, config);
    if (timingGrade !== 'ممتاز') {
      messageAr += ' — ' + translate(timingError < 0 ? 'feedback.rushed' : 'feedback.dragged', { ms: formatMillis(timingError) });
    }
  }
  return {
    index, expected: target, played, outcome: played.qIndex === target.qIndex ? 'matched' : 'wrong',
    centsError, pitchGrade, timingError, timingGrade, messageAr,
  };
}

function verdictWeight(verdict: NoteVerdict, timing: boolean): number {
  if (!verdict.pitchGrade) return 0;
  const pitch = gradeWeights[verdict.pitchGrade];
  if (timing && verdict.timingGrade) return 0.75 * pitch + 0.25 * gradeWeights[verdict.timingGrade];
  return pitch;
}

function weakestOf(verdicts: readonly NoteVerdict[]): NoteVerdict | null {
  let weakest: NoteVerdict | null = null;
  let worst = -1;
  for (const verdict of verdicts) {
    if (verdict.outcome === 'matched' && verdict.pitchGrade !== 'راجع') continue;
    const badness = verdict.centsError === null ? Infinity : Math.abs(verdict.centsError);
    if (badness > worst) {
      weakest = verdict;
      worst = badness;
    }
  }
  return weakest;
}

function headlineOf(result: Omit<GradeResult, 'headlineAr' | 'weakest'>, heardAnything: boolean, title: string): string {
  if (!heardAnything) return translate('result.silence');
  const flawless = result.verdicts.every((v) => v.pitchGrade === 'ممتاز') && result.extras.length === 0;
  if (flawless) return translate('result.perfect', { title });
  const score = formatMagnitude(result.score);
  return result.passed ? translate('result.pass', { title, score }) : translate('result.fail', { score });
}

export function gradeTake(
  played: readonly PlayedNote[], targets: readonly TargetNote[], config: GradingConfig, title: string, timing: boolean,
): GradeResult {
  const { pairing, extras: placements } = alignNotes(played, targets);
  const verdicts = targets.map((target, i) => {
    const p = pairing[i];
    return p === null ? missedVerdict(i, target) : playedVerdict(i, target, played[p], config, timing);
  });
  const extras = placements.map(({ played: p, afterIndex }) => ({
    played: played[p],
    afterIndex,
    messageAr: translate('feedback.extra', { name: targets[Math.max(0, afterIndex)]?.nameAr ?? '' }),
  }));
  const total = verdicts.reduce((sum, v) => sum + verdictWeight(v, timing), 0);
  const score = targets.length === 0 ? 0 : Math.round((total / targets.length) * 100);
  const partial = { verdicts, extras, score, passed: score >= config.passScore };
  return { ...partial, headlineAr: headlineOf(partial, played.length > 0, title), weakest: weakestOf(verdicts) };
}
