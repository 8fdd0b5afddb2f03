// Follows the Core's engine clock from the UI clock, so camera frames and heard onsets share one
// time line. Pitch frames are the only regular audio-clock signal, so they arrive only while the
// Core listens; between them the last anchor is trusted for half a second.

const ANCHOR_FRESH_MS = 500;
const OFFSETS_KEPT = 30;
const UNCERTAINTY_FLOOR = 0.015;

export class ClockAlignment {
  private anchor: { audio: number; ui: number } | null = null;
  private offsets: number[] = [];
  private spread = 0;

  constructor(private readonly now: () => number) {}

  /** One pitch frame with its engine-clock time `t` in seconds, arriving now. */
  onPitchFrame(t: number): void {
    const ui = this.now();
    this.anchor = { audio: t, ui };
    this.offsets.push(t - ui / 1000);
    if (this.offsets.length > OFFSETS_KEPT) this.offsets.shift();
    if (this.offsets.length >= 4) {
      const sorted = [...this.offsets].sort((a, b) => a - b);
      const n = sorted.length;
      this.spread = sorted[Math.floor(n * 0.75)] - sorted[Math.floor(n * 0.25)];
    }
  }

  synced(): boolean {
    return this.anchor !== null && this.now() - this.anchor.ui <= ANCHOR_FRESH_MS;
  }

  /** Audio seconds for a UI clock time in milliseconds, or null while not synced. */
  toAudioTime(ms: number): number | null {
    if (!this.anchor || !this.synced()) return null;
    return this.anchor.audio + (ms - this.anchor.ui) / 1000;
  }

  uncertainty(): number {
    return Math.max(UNCERTAINTY_FLOOR, this.spread);
  }
}

type PitchFrameSubscribe = (deliver: (frame: { t: number }) => void) => unknown;

let shared: ClockAlignment | null = null;

/** Subscribes once per run of the application; the subscription is never removed. */
export function startClockAlignment(subscribe: PitchFrameSubscribe, now: () => number = () => performance.now()): void {
  if (shared) return;
  const alignment = new ClockAlignment(now);
  shared = alignment;
  subscribe((frame) => alignment.onPitchFrame(frame.t));
}

export function clockSynced(): boolean {
  return shared?.synced() ?? false;
}

export function toAudioTime(ms: number): number | null {
  return shared?.toAudioTime(ms) ?? null;
}

export function clockUncertainty(): number {
  return shared?.uncertainty() ?? UNCERTAINTY_FLOOR;
}
