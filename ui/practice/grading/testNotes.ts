// Small builders shared by the grading tests: played notes and the pitch frames of held notes.
import { frequencyOf } from '../../model/pitch';
import type { FrameIn, PlayedNote } from './segmenter';

export const HOP = 0.0107;

export function played(qIndex: number, centsOffset = 0, tStart = 0, tEnd = tStart + 0.5): PlayedNote {
  return { qIndex, centsOffset, tStart, tEnd, conf: 0.95 };
}

/** Played notes one after another, 0.6 s apart, starting at `from`. */
export function playedRun(notes: readonly (readonly [number, number?])[], from = 0): PlayedNote[] {
  return notes.map(([q, cents = 0], i) => played(q, cents, from + i * 0.6, from + i * 0.6 + 0.5));
}

export interface HeldNote {
  qIndex: number | null;
  cents?: number;
  frames: number;
  conf?: number;
}

/** Frames at the analysis hop for notes held one after another; a null index is silence. */
export function framesOf(notes: readonly HeldNote[], start = 0): FrameIn[] {
  const frames: FrameIn[] = [];
  for (const note of notes) {
    for (let i = 0; i < note.frames; i++) {
      const t = start + frames.length * HOP;
      if (note.qIndex === null) frames.push({ t, f0: null, conf: 0 });
      else frames.push({ t, f0: frequencyOf(note.qIndex) * 2 ** ((note.cents ?? 0) / 1200), conf: note.conf ?? 0.95 });
    }
  }
  return frames;
}
