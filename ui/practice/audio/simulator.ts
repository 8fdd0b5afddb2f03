// Stands in for the microphone when a screen demonstrates a take: plays a list of notes as the
// pitch frames and onsets the analysis would have produced, paced by the wall clock.
import { frequencyOf } from '../../model/pitch';
import type { Emit, PitchFrame } from './audioEvents';

export const SIMULATED_HOP_S = 0.0107;
const SILENT_HOPS = 6;
const EMIT_EVERY_MS = 40;

export interface SimulateOptions {
  noteSeconds?: number;
  centsOffsets?: readonly number[];
  startAt?: number;
  onDone?: () => void;
}

export interface SimulatedFrame extends PitchFrame {
  onset: boolean;
}

function framesIn(seconds: number): number {
  return Math.max(1, Math.round(seconds / SIMULATED_HOP_S));
}

export function simulatedFrames(notes: readonly number[], options: SimulateOptions = {}): SimulatedFrame[] {
  const { noteSeconds = 0.7, centsOffsets, startAt = 0 } = options;
  const frames: SimulatedFrame[] = [];
  const push = (f0: number | null, onset: boolean) => {
    const t = startAt + frames.length * SIMULATED_HOP_S;
    frames.push(f0 === null ? { t, f0, conf: 0, rms: 0.001, onset } : { t, f0, conf: 0.95, rms: 0.2, onset });
  };
  notes.forEach((qIndex, position) => {
    const cents = centsOffsets?.[position] ?? 0;
    const f0 = frequencyOf(qIndex, 440) * 2 ** (cents / 1200);
    const voiced = framesIn(noteSeconds - SILENT_HOPS * SIMULATED_HOP_S);
    for (let i = 0; i < voiced; i++) push(f0, i === 0);
    const silent = framesIn(SILENT_HOPS * SIMULATED_HOP_S);
    for (let i = 0; i < silent; i++) push(null, false);
  });
  return frames;
}

/** Emits the frames as local events; the returned operation cancels without calling `onDone`. */
export function runSimulation(emit: Emit, notes: readonly number[], options: SimulateOptions = {}): () => void {
  const frames = simulatedFrames(notes, options);
  const started = performance.now();
  let next = 0;
  const timer = setInterval(() => {
    const elapsed = (performance.now() - started) / 1000;
    while (next < frames.length && next * SIMULATED_HOP_S <= elapsed) {
      const { onset, ...frame } = frames[next];
      emit('audio://pitch-frame', frame);
      if (onset) emit('audio://onset', { t: frame.t, strength: 100 });
      next += 1;
    }
    if (next >= frames.length) {
      clearInterval(timer);
      options.onDone?.();
    }
  }, EMIT_EVERY_MS);
  return () => clearInterval(timer);
}
