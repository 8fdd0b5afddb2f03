// Once the tracker has heard every note, a new confident note starts the exercise over within the
// same take. The last note ringing on is not such a note: its tail, a tremolo on it, or an attack
// the onset detector finds inside it would otherwise start the exercise over under that note, and
// the take would never finish by itself.
// Exports: PlayAgainWatch.

import { nearestStep } from '../../model/pitch';
import type { FrameIn } from '../grading/segmenter';

const PLAY_AGAIN_CONFIDENCE = 0.85;
// Frames come every ~11 ms; a gap this long near the last pitch is a note played again, not the same one ringing.
const RINGING_GAP_S = 0.15;
// A vibrato or a drooping tail stays within a quarter tone of the note.
const RINGING_STEPS = 1;

export class PlayAgainWatch {
  /**
   * @param lastQIndex the step of the last note the tracker took, null if it took none
   * @param lastRinging the time the tracker finished, when that note was last heard
   */
  constructor(
    private readonly lastQIndex: number | null,
    private readonly refA4: number,
    private lastRinging: number,
  ) {}

  /** Whether this frame, heard after the tracker finished, starts the exercise again. */
  startsAgain(frame: FrameIn): boolean {
    if (frame.f0 === null || !(frame.f0 > 0)) return false;
    if (this.ringsOn(frame.f0, frame.t)) {
      this.lastRinging = frame.t;
      return false;
    }
    return frame.conf >= PLAY_AGAIN_CONFIDENCE;
  }

  private ringsOn(f0: number, t: number): boolean {
    if (this.lastQIndex === null || t - this.lastRinging > RINGING_GAP_S) return false;
    return Math.abs(nearestStep(f0, this.refA4).qIndex - this.lastQIndex) <= RINGING_STEPS;
  }
}
