// What a live readout shows of the pitch frames: the last heard note, held through the short
// silences between plucks and through the few frames of an attack or a slide that land on a
// neighbouring step, so the name on screen changes only when the student plays another note.
// Exports: HOLD_SECONDS, CONFIRM_FRAMES, SteadyReading.

import { nearestStep } from '../../model/pitch';
import type { PitchFrame } from '../audio/audioEvents';

/** A gap up to this long (about a quick note in the exercises) keeps the last note on screen. */
export const HOLD_SECONDS = 0.5;
/** Consecutive frames (about 30 ms) on another step before the readout names it. */
export const CONFIRM_FRAMES = 3;

const voiced = (frame: PitchFrame): frame is PitchFrame & { f0: number } => frame.f0 !== null && frame.f0 > 0;

export class SteadyReading {
  private shown: PitchFrame | undefined;
  private shownStep = 0;
  private heardAt = 0;
  private candidate: { step: number; frames: number } | undefined;

  constructor(private readonly refA4: number) {}

  /** Takes the next frame; answers the frame to show, or nothing after a long silence. */
  push(frame: PitchFrame): PitchFrame | undefined {
    if (!voiced(frame)) {
      this.candidate = undefined;
      if (this.shown && frame.t - this.heardAt > HOLD_SECONDS) this.shown = undefined;
      return this.shown;
    }
    this.heardAt = frame.t;
    const step = nearestStep(frame.f0, this.refA4).qIndex;
    if (!this.shown || step === this.shownStep || this.confirms(step)) {
      this.shown = frame;
      this.shownStep = step;
      this.candidate = undefined;
    }
    return this.shown;
  }

  private confirms(step: number): boolean {
    const frames = this.candidate?.step === step ? this.candidate.frames + 1 : 1;
    this.candidate = { step, frames };
    return frames >= CONFIRM_FRAMES;
  }
}
