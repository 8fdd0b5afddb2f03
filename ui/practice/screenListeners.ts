// Ready-made listeners that live as long as the screen that uses them.
import { useEffect, useRef, useState } from 'react';
import { listen } from './bridge';
import { progressStore } from './progressStore';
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

/** Wall-clock time while a flag is on, handed to the practice log when it turns off or closes. */
export class PracticeTimeMeter {
  private since: number | undefined;

  constructor(
    private readonly addSeconds: (seconds: number) => void,
    private readonly now: () => number = () => Date.now(),
  ) {}

  setActive(active: boolean): void {
    if (active && this.since === undefined) this.since = this.now();
    else if (!active) this.close();
  }

  close(): void {
    if (this.since === undefined) return;
    const seconds = (this.now() - this.since) / 1000;
    this.since = undefined;
    this.addSeconds(seconds);
  }
}

/** The latest pitch frame, read on demand so that ninety frames a second do not redraw the screen. */
export function useLatestPitchFrame(): () => PitchFrame | undefined {
  const latest = useRef<PitchFrame | undefined>(undefined);
  useEffect(() => listen('audio://pitch-frame', (frame) => { latest.current = frame; }), []);
  return () => latest.current;
}

export function useCaptureRecorder(): CaptureRecorder {
  const [recorder] = useState(() => new CaptureRecorder());
  useEffect(() => recorder.attach(listen), [recorder]);
  return recorder;
}

export function usePracticeTimeMeter(active: boolean): void {
  const [meter] = useState(() => new PracticeTimeMeter((s) => progressStore.addPracticeTime(s)));
  useEffect(() => meter.setActive(active), [meter, active]);
  useEffect(() => () => meter.close(), [meter]);
}
