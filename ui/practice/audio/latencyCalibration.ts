// Measuring the latency needs the microphone on: the Core's probe only hears its click through
// the pitch frames. A calibration turns listening on for its own duration and off again after,
// unless something else had it on already.
// Exports: CalibrationAudio, SETTLE_MS, EVENT_WAIT_MS, runCalibration.

import type { AudioEventName, AudioEvents, AudioHandler, LatencyResult } from './audioEvents';

/** What a calibration needs of the audio bridge. */
export interface CalibrationAudio {
  isListening(): boolean;
  startListening(device: string | null): Promise<void>;
  stopListening(): Promise<void>;
  measureLatency(): Promise<void>;
  listen<E extends AudioEventName>(event: E, handler: AudioHandler<E>): () => void;
}

/**
 * The probe sets its threshold from the level of the samples waiting when it starts; a stream
 * just opened has none yet and the probe would fall back to a fixed guess, so it waits for the
 * room's own level first.
 */
export const SETTLE_MS = 300;
/** The Core answers within half a second once it listens; longer means it never will. */
export const EVENT_WAIT_MS = 3000;

const failed: LatencyResult = { millis: 0, ok: false };
const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** The next event of a kind, or null when none arrives in time; `send` runs once it is awaited. */
function nextEvent<E extends AudioEventName>(
  audio: CalibrationAudio, event: E, send: () => Promise<void>,
): Promise<AudioEvents[E] | null> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => finish(null), EVENT_WAIT_MS);
    const stop = audio.listen(event, (payload) => finish(payload));
    function finish(payload: AudioEvents[E] | null) {
      clearTimeout(timer);
      stop();
      resolve(payload);
    }
    send().catch(() => finish(null));
  });
}

export async function runCalibration(audio: CalibrationAudio, device: string | null): Promise<LatencyResult> {
  const own = !audio.isListening();
  try {
    if (own) {
      const status = await nextEvent(audio, 'audio://status', () => audio.startListening(device));
      if (!status?.listening) return failed;
      await sleep(SETTLE_MS);
    }
    return (await nextEvent(audio, 'audio://latency', () => audio.measureLatency())) ?? failed;
  } finally {
    if (own) await audio.stopListening().catch(() => undefined);
  }
}
