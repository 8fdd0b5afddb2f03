// Follows a take note by note while it is played: which target comes next, whether the note held
// now is on it or how far to move, and a mark for every target as it is judged. A note only moves
// the cursor once it has been heard on the target for a few frames in a row, so a passing slide
// or a wrong note never counts.
// Exports: LiveStatus, DegreeMark, LiveState, decisionThresholds, helpAfterSeconds, LiveTracker.

import { formatMagnitude } from '../../model/arabicText';
import { centsPerStep } from '../../model/pitch';
import { translate } from '../strings';
import { type Grade, type GradingConfig, pitchGradeOf } from './config';
import { type GradeResult, gradeTake, playedName } from './gradeTake';
import { type FrameIn, NoteSegmenter, type OnsetIn, type PendingNote, type PlayedNote } from './segmenter';
import type { TargetNote } from './targets';

export type LiveStatus = 'waiting' | 'onTarget' | 'wrongNote' | 'done';
export type DegreeMark = 'current' | 'pending' | 'skipped' | Grade;

export interface LiveState {
  status: LiveStatus;
  cursor: number;
  target: TargetNote | null;
  heardQIndex: number | null;
  centsFromTarget: number | null;
  liveGrade: Grade | null;
  correctionAr: string | null;
  degrees: DegreeMark[];
  waitingSeconds: number;
  help: 0 | 1 | 2;
}

type Kind = 'match' | 'skip' | 'wrong';

/** Consecutive settled evaluations needed before each kind of decision is taken. */
export const decisionThresholds: Readonly<Record<Kind, number>> = { match: 2, skip: 4, wrong: 5 };

/** Seconds without a note before the next target is named (help 1) and offered to be heard (help 2). */
export const helpAfterSeconds = { name: 2.5, hear: 6 } as const;

export class LiveTracker {
  private readonly segmenter: NoteSegmenter;
  private readonly played: PlayedNote[] = [];
  private readonly marks: DegreeMark[];
  private cursor = 0;
  private decision: Kind | null = null;
  private candidate: { kind: Kind; count: number } | null = null;
  /** Start of the segment the candidate was counted on. */
  private candidateNote: number | null = null;
  private lastVoiced: number | null = null;
  private lastFrame: number | null = null;
  private last: LiveState;

  constructor(
    private readonly targets: readonly TargetNote[],
    private readonly config: GradingConfig,
    refA4: number,
    private readonly title: string,
    private readonly timing: boolean,
  ) {
    this.segmenter = new NoteSegmenter(config, refA4);
    this.marks = targets.map((_, i) => (i === 0 ? 'current' : 'pending'));
    this.last = this.compose();
  }

  step(frame: FrameIn): LiveState {
    this.lastFrame = frame.t;
    if (this.lastVoiced === null) this.lastVoiced = frame.t;
    this.commit(this.segmenter.push(frame));
    const pending = this.segmenter.pending();
    this.forgetOtherNotes(pending);
    if (pending) this.lastVoiced = frame.t;
    if (pending?.settled && this.decision === null) this.decide(pending);
    return (this.last = this.compose());
  }

  onset(onset: OnsetIn): LiveState {
    this.commit(this.segmenter.pushOnset(onset));
    this.forgetOtherNotes(this.segmenter.pending());
    return (this.last = this.compose());
  }

  state(): LiveState {
    return this.last;
  }

  heard(): PlayedNote[] {
    return [...this.played];
  }

  finish(): GradeResult {
    this.commit(this.segmenter.flush());
    this.last = this.compose();
    return gradeTake(this.played, this.targets, this.config, this.title, this.timing);
  }

  // A segment that ends too short to be a note yields nothing to commit; what was counted on it
  // must not carry over to the next note.
  private forgetOtherNotes(pending: PendingNote | null): void {
    if (this.candidateNote !== null && pending?.tStart !== this.candidateNote) this.clearDecision();
  }

  private clearDecision(): void {
    this.decision = null;
    this.candidate = null;
    this.candidateNote = null;
  }

  private decide(note: PendingNote): void {
    const target = this.targets[this.cursor];
    if (!target) return;
    const next = this.targets[this.cursor + 1];
    const kind: Kind = note.qIndex === target.qIndex ? 'match' : next && note.qIndex === next.qIndex ? 'skip' : 'wrong';
    if (this.candidate?.kind !== kind) this.candidate = { kind, count: 1 };
    else this.candidate.count += 1;
    this.candidateNote = note.tStart;
    if (this.candidate.count >= decisionThresholds[kind]) this.decision = kind;
  }

  private commit(note: PlayedNote | null): void {
    if (!note) return;
    this.played.push(note);
    const decision = this.decision;
    this.clearDecision();
    if (decision === null || decision === 'wrong') return;
    if (decision === 'skip') {
      this.marks[this.cursor] = 'skipped';
      this.cursor += 1;
    }
    const target = this.targets[this.cursor];
    this.marks[this.cursor] = pitchGradeOf((note.qIndex - target.qIndex) * centsPerStep + note.centsOffset, this.config);
    this.cursor += 1;
    if (this.cursor < this.targets.length) this.marks[this.cursor] = 'current';
  }

  private compose(): LiveState {
    const base = { cursor: this.cursor, degrees: [...this.marks], heardQIndex: null, centsFromTarget: null, liveGrade: null };
    const target = this.targets[this.cursor];
    if (!target) {
      return { ...base, status: 'done', target: null, correctionAr: translate('live.done'), waitingSeconds: 0, help: 0 };
    }
    const pending = this.segmenter.pending();
    const waitingSeconds = pending || this.lastFrame === null || this.lastVoiced === null ? 0 : this.lastFrame - this.lastVoiced;
    const help = waitingSeconds >= helpAfterSeconds.hear ? 2 : waitingSeconds >= helpAfterSeconds.name ? 1 : 0;
    const waiting: LiveState = {
      ...base, status: 'waiting', target, waitingSeconds, help,
      heardQIndex: pending?.qIndex ?? null,
      correctionAr: help > 0 ? translate('live.waitingFor', { name: target.nameAr }) : null,
    };
    if (!pending?.settled) return waiting;
    if (pending.qIndex !== target.qIndex) {
      if (this.decision !== 'wrong') return waiting;
      const key = Math.abs(pending.qIndex - target.qIndex) === 1 ? 'live.wrongQuarter' : 'live.wrongNote';
      return { ...waiting, status: 'wrongNote', correctionAr: translate(key, { heard: playedName(pending.qIndex, target.letter), name: target.nameAr }) };
    }
    const cents = pending.centsOffset;
    const correctionAr = Math.abs(cents) <= this.config.pitch.excellentCents + 1e-6
      ? translate('live.onTarget')
      : translate(cents < 0 ? 'live.raise' : 'live.lower', { cents: formatMagnitude(cents) });
    return { ...waiting, status: 'onTarget', centsFromTarget: cents, liveGrade: pitchGradeOf(cents, this.config), correctionAr };
  }
}
