// Plain rules behind the settings screen, the tools dock and the shell's hand-over of settings.
import { instrumentById, type Instrument } from '../../model/instruments';
import type { Settings } from './records';

export const TEMPO_MIN = 40;
export const TEMPO_MAX = 208;
export const TEMPO_STEP = 4;

export function stepTempo(bpm: number, direction: 1 | -1): number {
  return Math.min(TEMPO_MAX, Math.max(TEMPO_MIN, bpm + direction * TEMPO_STEP));
}

export function instrumentStatusKey(instrument: Instrument): string {
  if (!instrument.available) return 'instrument.soon';
  if (!instrument.support.lessons) return 'instrument.worksHere';
  // Grading works only where the detector was measured on the instrument: the voice has free
  // play, yet every sung take goes ungraded.
  return instrument.support.freePlay && instrument.audio.measured ? 'instrument.lessonsFull' : 'instrument.theoryOnly';
}

export type CoreSetting = 'referencePitch' | 'instrument' | 'latency';

/** What the Core must be told: everything at start, then only what changed. */
export function coreSettingsToSend(previous: Settings | undefined, next: Settings): CoreSetting[] {
  const changed: CoreSetting[] = [];
  if (previous?.refA4 !== next.refA4) changed.push('referencePitch');
  if (!previous || instrumentById(previous.instrumentId) !== instrumentById(next.instrumentId)) changed.push('instrument');
  if (previous?.latencyMs !== next.latencyMs) changed.push('latency');
  return changed;
}

/** Identifies a usage log: a change of any reported setting begins a new one; none when off. */
export function usageLogKey(settings: Settings): string | undefined {
  if (!settings.usageLog) return undefined;
  const { usageFrames, refA4, tuningId, latencyMs, mirror, metronomeBpm } = settings;
  return JSON.stringify([usageFrames, refA4, tuningId, latencyMs, mirror, metronomeBpm]);
}
