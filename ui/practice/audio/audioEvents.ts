// The five audio events of the Core and the payload fields the screens read.

export interface PitchFrame {
  t: number;
  f0: number | null;
  conf: number;
  rms: number;
}

export interface Onset {
  t: number;
  strength: number;
}

export interface MetronomeTick {
  t: number;
  beat: number;
  bar: number;
  countIn: boolean;
  /** How far (ms) the Core had to move its clocks since the last tick; absent from simulated ticks. */
  slipMs?: number;
}

export interface AudioStatus {
  listening: boolean;
  metronome: boolean;
  sampleRate: number;
  deviceName: string | null;
  messageAr: string | null;
}

export interface LatencyResult {
  millis: number;
  ok: boolean;
}

export interface AudioEvents {
  'audio://pitch-frame': PitchFrame;
  'audio://onset': Onset;
  'audio://metronome-tick': MetronomeTick;
  'audio://status': AudioStatus;
  'audio://latency': LatencyResult;
}

export type AudioEventName = keyof AudioEvents;
export type AudioHandler<E extends AudioEventName> = (payload: AudioEvents[E]) => void;
export type Emit = <E extends AudioEventName>(event: E, payload: AudioEvents[E]) => void;
