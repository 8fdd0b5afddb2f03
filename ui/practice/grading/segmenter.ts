// Cuts the stream of pitch frames into played notes: a note is a run of confident frames that stay
// near one pitch, ended by silence, by a jump, or (on plucked instruments) by a new attack.
// Exports: FrameIn, OnsetIn, PlayedNote, PendingNote, NoteSegmenter, segmentTake, median.

import { centsPerStep, fractionalIndexOf } from '../../model/pitch';
import type { GradingConfig } from './config';

/** The fields of a pitch frame that grading reads. */
export interface FrameIn {
  t: number;
  f0: number | null;
  conf: number;
}

export interface OnsetIn {
  t: number;
}

export interface PlayedNote {
  qIndex: number;
  centsOffset: number;
  tStart: number;
  tEnd: number;
  /** Mean confidence of its frames. */
  conf: number;
}

/** The note being held right now. */
export interface PendingNote {
  qIndex: number;
  centsOffset: number;
  tStart: number;
  held: number;
  frames: number;
  conf: number;
  /** Enough frames to be judged. */
  settled: boolean;
}

interface Segment {
  centre: number;
  frozen: boolean;
  values: number[];
  confs: number[];
  tStart: number;
  tEnd: number;
}

// After this many frames the centre stops following a drifting pitch.
const FREEZE_AT = 3;

export function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

const mean = (values: readonly number[]): number => values.reduce((a, b) => a + b, 0) / values.length;

function stepOf(segment: Segment): { qIndex: number; centsOffset: number } {
  const m = median(segment.values);
  const qIndex = Math.round(m);
  return { qIndex, centsOffset: (m - qIndex) * centsPerStep };
}

export class NoteSegmenter {
  private open: Segment | null = null;

  constructor(private readonly config: GradingConfig, private readonly refA4: number) {}

  push(frame: FrameIn): PlayedNote | null {
    const voiced = frame.f0 !== null && frame.f0 > 0 && Number.isFinite(frame.f0) && frame.conf >= this.config.minConfidence;
    if (!voiced) return this.flush();
    const x = fractionalIndexOf(frame.f0 as number, this.refA4);
    const segment = this.open;
    if (segment && Math.abs(x - segment.centre) * centsPerStep <= this.config.segmentToleranceCents) {
      segment.values.push(x);
      segment.confs.push(frame.conf);
      segment.tEnd = frame.t;
      if (!segment.frozen) {
        segment.centre = median(segment.values);
        segment.frozen = segment.values.length >= FREEZE_AT;
      }
      return null;
    }
    const closed = this.flush();
    this.open = { centre: x, frozen: false, values: [x], confs: [frame.conf], tStart: frame.t, tEnd: frame.t };
    return closed;
  }

  pushOnset(onset: OnsetIn): PlayedNote | null {
    if (!this.config.onsetsSeparateNotes || !this.open || this.open.tStart > onset.t) return null;
    return this.flush();
  }

  pending(): PendingNote | null {
    const segment = this.open;
    if (!segment) return null;
    return {
      ...stepOf(segment),
      tStart: segment.tStart,
      held: segment.tEnd - segment.tStart,
      frames: segment.values.length,
      conf: mean(segment.confs),
      settled: segment.values.length >= FREEZE_AT,
    };
  }

  flush(): PlayedNote | null {
    const segment = this.open;
    this.open = null;
    if (!segment || segment.tEnd - segment.tStart < this.config.minNoteSeconds) return null;
    return { ...stepOf(segment), tStart: segment.tStart, tEnd: segment.tEnd, conf: mean(segment.confs) };
  }

  reset(): void {
    this.open = null;
  }
}

/** Every note of a whole capture; an onset acts before the frames at or after its time. */
export function segmentTake(
  frames: readonly FrameIn[], onsets: readonly OnsetIn[], config: GradingConfig, refA4: number,
): PlayedNote[] {
  const segmenter = new NoteSegmenter(config, refA4);
  const sortedOnsets = [...onsets].sort((a, b) => a.t - b.t);
  const notes: PlayedNote[] = [];
  const keep = (note: PlayedNote | null) => note && notes.push(note);
  let nextOnset = 0;
  for (const frame of frames) {
    while (nextOnset < sortedOnsets.length && sortedOnsets[nextOnset].t <= frame.t) {
      keep(segmenter.pushOnset(sortedOnsets[nextOnset]));
      nextOnset += 1;
    }
    keep(segmenter.push(frame));
  }
  keep(segmenter.flush());
  return notes;
}
