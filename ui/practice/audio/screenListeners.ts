// Ready-made listeners that live as long as the screen that uses them.
import { useEffect, useState } from 'react';
import { listen } from './bridge';
import { progressStore } from '../store/progressStore';
import type { MetronomeTick, Onset, PitchFrame } from './audioEvents';

type Listen = typeof listen;

/** Frames and onsets between `startCapture` and `endCapture`, and the latest metronome tick. */
export class CaptureRecorder {
  tick: MetronomeTick | undefined;
  private frames: PitchFrame[] = [];
  private onsets: Onset[] = [];
  private capturing = false;

  attach(subscribe: Listen): () => void {
    const stops = [
      subscribe('audio://pitch-frame', (frame) => this.capturing && this.frames.push(frame)),
      subscribe('audio://onset', (onset) => this.capturing && this.onsets.push(onset)),
      subscribe('audio://metronome-tick', (tick) => { this.tick = tick; }),
    ];
    return () => stops.forEach((stop) => stop());
  }

  startCapture(): void {
    this.frames = [];
    this.onsets = [];
    this.capturing = true;
  }

  /** The onsets of the take being captured, or of the last one until the next begins. */
  onsetsSoFar(): readonly Onset[] {
    return this.onsets;
  }

  endCapture(): { frames: PitchFrame[]; onsets: Onset[] } {
    this.capturing = false;
    return { frames: this.frames, onsets: this.onsets };
  }

  clear(): void {
    this.frames = [];
    this.onsets = [];
    this.tick = undefined;
  }
}

/**
 * Wall-clock time while a flag is on, handed to the practice log as it runs. Whole seconds are
 * committed along the way (`commit`), because a closing window neither turns the flag off nor
 * unmounts the screen; turning off or closing adds the rest, so the session counts as its rounded
 * length and no second is counted twice.
 */
export class PracticeTimeMeter {
  private since: number | undefined;
  private committed = 0;

  constructor(
    private readonly addSeconds: (seconds: number) => void,
    private readonly now: () => number = () => Date.now(),
  ) {}

  setActive(active: boolean): void {
    if (active && this.since === undefined) {
      this.since = this.now();
      this.committed = 0;
    } else if (!active) this.close();
  }

  /** Adds the whole seconds run so far that were not added yet; the session goes on. */
  commit(): void {
    if (this.since === undefined) return;
    this.addUpTo(Math.floor(this.elapsed()));
  }

  close(): void {
    if (this.since === undefined) return;
    const elapsed = this.elapsed();
    // Under a second is no practice at all, as for the practice log itself.
    if (elapsed >= 1) this.addUpTo(Math.round(elapsed));
    this.since = undefined;
  }

  private elapsed(): number {
    return (this.now() - (this.since ?? 0)) / 1000;
  }

  private addUpTo(total: number): void {
    if (total <= this.committed) return;
    const seconds = total - this.committed;
    this.committed = total;
    this.addSeconds(seconds);
  }
}

/** How often a running session is written down: the most a closing window can lose. */
export const PRACTICE_COMMIT_MS = 5_000;

export function useCaptureRecorder(): CaptureRecorder {
  const [recorder] = useState(() => new CaptureRecorder());
  useEffect(() => recorder.attach(listen), [recorder]);
  return recorder;
}

export function usePracticeTimeMeter(active: boolean): void {
  const [meter] = useState(() => new PracticeTimeMeter((s) => progressStore.addPracticeTime(s)));
  useEffect(() => meter.setActive(active), [meter, active]);
  useEffect(() => () => meter.close(), [meter]);
  useEffect(() => {
    if (!active) return;
    const commit = () => meter.commit();
    const timer = setInterval(commit, PRACTICE_COMMIT_MS);
    window.addEventListener('pagehide', commit);
    return () => {
      clearInterval(timer);
      window.removeEventListener('pagehide', commit);
    };
  }, [meter, active]);
}
