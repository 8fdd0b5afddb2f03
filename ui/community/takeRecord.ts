// The measurements of one graded take as the telemetry channel sends them: numbers only.
import type { TakeRecord } from './telemetry';
import { appVersion } from './telemetry';

const round = (value: number, places: number) => Math.round(value * 10 ** places) / 10 ** places;

export interface TakeMeasurements {
  instrumentId: string;
  exerciseId: string;
  score: number;
  gradedAt: Date;
  frames: ReadonlyArray<{ t: number; f0: number | null; conf: number }>;
  onsets: ReadonlyArray<{ t: number; strength: number }>;
}

export function takeRecord(m: TakeMeasurements): TakeRecord {
  return {
    instrumentId: m.instrumentId,
    exerciseId: m.exerciseId,
    consentedAt: m.gradedAt.toISOString(),
    frames: m.frames.map((f) => ({ t: round(f.t, 4), f0: f.f0 === null ? null : round(f.f0, 2), conf: round(f.conf, 3) })),
    onsets: m.onsets.map((o) => ({ t: o.t, strength: o.strength })),
    score: m.score,
    appVersion,
  };
}
