// The take's low-rate film for watching a note again: a capped, time-ordered list of frames,
// the span around a note, and which frame a looping player shows.
export interface ReplayFrame<F> {
  t: number;
  frame: F;
}

export interface ReplaySpan {
  from: number;
  to: number;
}

const KEEP_S = 90;
const FPS = 12;
const BEFORE_NOTE_S = 0.9;
const AFTER_NOTE_S = 0.5;
const LEAST_SPAN_S = 0.2;
export const REPLAY_SPEEDS = [1, 0.5, 0.25] as const;
export const INITIAL_SPEED = 0.5;

export class ReplayRecorder<F> {
  private kept: ReplayFrame<F>[] = [];
  lastAt: number | null = null;

  constructor(readonly seconds = KEEP_S, readonly fps = FPS) {}

  due(t: number): boolean {
    if (this.fps <= 0) return false;
    return this.lastAt === null || t - this.lastAt >= 1 / this.fps - 1e-6;
  }

  /** Frames may arrive out of order, since each is encoded on its own. */
  push(t: number, frame: F): void {
    let at = this.kept.length;
    while (at > 0 && this.kept[at - 1].t > t) at--;
    this.kept.splice(at, 0, { t, frame });
    this.lastAt = this.lastAt === null ? t : Math.max(this.lastAt, t);
    const oldest = this.lastAt - this.seconds;
    const drop = this.kept.findIndex((f) => f.t >= oldest);
    if (drop > 0) this.kept.splice(0, drop);
  }

  get frames(): readonly ReplayFrame<F>[] {
    return this.kept;
  }

  get length(): number {
    return this.kept.length;
  }

  clear(): void {
    this.kept = [];
    this.lastAt = null;
  }
}

/** A little before the note to a little after it, within the film; none when too little remains. */
export function replaySpan(frames: readonly ReplayFrame<unknown>[], note: { tStart: number; tEnd: number }): ReplaySpan | null {
  if (frames.length === 0) return null;
  const from = Math.max(frames[0].t, note.tStart - BEFORE_NOTE_S);
  const to = Math.min(frames[frames.length - 1].t, note.tEnd + AFTER_NOTE_S);
  return to - from >= LEAST_SPAN_S ? { from, to } : null;
}

/** Where the loop stands after `elapsed` seconds of playing at `speed`. */
export function loopPosition(span: ReplaySpan, elapsed: number, speed: number): number {
  return span.from + ((elapsed * speed) % (span.to - span.from));
}

/** The index of the last frame at or before `position`; −1 before the first. */
export function frameAt(frames: readonly ReplayFrame<unknown>[], position: number): number {
  let lo = 0;
  let hi = frames.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (frames[mid].t <= position) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}
