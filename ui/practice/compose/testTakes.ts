// Builders shared by the composing tests: sung frames with loudness, and written notes.
import { frequencyOf } from '../../model/pitch';
import { HOP } from '../grading/testNotes';
import type { MelodyNote, Melody } from './melody';
import type { SmoothFrame } from './smoothing';

export { HOP };

/** A stretch of a take: a fractional pitch (or a function of the frame's place in it), or silence. */
export interface Stretch {
  pitch: number | null | ((k: number, count: number) => number);
  seconds: number;
  conf?: number;
  rms?: number;
}

export function sungFrames(stretches: readonly Stretch[], refA4 = 440): SmoothFrame[] {
  const frames: SmoothFrame[] = [];
  for (const { pitch, seconds, conf = 0.9, rms = 0.1 } of stretches) {
    const count = Math.round(seconds / HOP);
    for (let k = 0; k < count; k++) {
      const t = frames.length * HOP;
      const x = typeof pitch === 'function' ? pitch(k, count) : pitch;
      frames.push(x === null ? { t, f0: null, conf: 0, rms } : { t, f0: frequencyOf(x, refA4), conf, rms });
    }
  }
  return frames;
}

export function note(qIndex: number, seconds: number, extra: Partial<MelodyNote> = {}): MelodyNote {
  return { qIndex, centsOffset: 0, seconds, beats: seconds, rest: false, confidence: 0.95, loose: false, edited: false, ...extra };
}

export const rest = (seconds: number, extra: Partial<MelodyNote> = {}) => note(120, seconds, { rest: true, ...extra });

/** A melody at 60 bpm (a beat per second) whose notes follow each other from time 0. */
export function timedMelody(notes: readonly MelodyNote[], bpm = 60): Melody {
  let t = 0;
  const timed = notes.map((n) => {
    const placed = { ...n, tStart: t, tEnd: t + n.seconds };
    t += n.seconds;
    return placed;
  });
  return { bpm, bpmGuessed: false, notes: timed };
}
