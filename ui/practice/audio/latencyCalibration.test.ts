import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ListenerRegistry } from './listenerRegistry';
import type { AudioStatus, LatencyResult } from './audioEvents';
import { type CalibrationAudio, EVENT_WAIT_MS, SETTLE_MS, runCalibration } from './latencyCalibration';

const status = (listening: boolean): AudioStatus => ({ listening, metronome: false, sampleRate: listening ? 48000 : 0, deviceName: null, messageAr: null });

interface Script {
  listening: boolean;
  /** What the Core says to start_listening: its status, or nothing at all. */
  startAnswer: AudioStatus | null;
  /** What the probe reports, or nothing at all. */
  latency: LatencyResult | null;
}

/** An audio side that answers as the script says and records the commands in order. */
function scriptedAudio(script: Script): { audio: CalibrationAudio; commands: string[] } {
  const registry = new ListenerRegistry(() => false, async () => () => undefined);
  const commands: string[] = [];
  const later = (fn: () => void) => setTimeout(fn, 5);
  const audio: CalibrationAudio = {
    isListening: () => script.listening,
    startListening: async (device) => {
      commands.push(`start ${device ?? 'default'}`);
      const answer = script.startAnswer;
      if (answer) later(() => registry.emitLocal('audio://status', answer));
    },
    stopListening: async () => {
      commands.push('stop');
    },
    measureLatency: async () => {
      commands.push('measure');
      const answer = script.latency;
      if (answer) later(() => registry.emitLocal('audio://latency', answer));
    },
    listen: (event, handler) => registry.listen(event, handler),
  };
  return { audio, commands };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('runCalibration', () => {
  it.each([
    {
      why: 'not listening: listens for the measurement, waits for the input to settle, stops after',
      script: { listening: false, startAnswer: status(true), latency: { millis: 84.2, ok: true } },
      result: { millis: 84.2, ok: true }, commands: ['start Mic', 'measure', 'stop'],
    },
    {
      why: 'already listening: measures at once and leaves the microphone on',
      script: { listening: true, startAnswer: null, latency: { millis: 61, ok: true } },
      result: { millis: 61, ok: true }, commands: ['measure'],
    },
    {
      why: 'the microphone would not open: no probe, a failure',
      script: { listening: false, startAnswer: { ...status(false), messageAr: 'لم أجد ميكروفوناً' }, latency: null },
      result: { millis: 0, ok: false }, commands: ['start Mic', 'stop'],
    },
    {
      why: 'the probe not heard: the failure, and the microphone off again',
      script: { listening: false, startAnswer: status(true), latency: { millis: 0, ok: false } },
      result: { millis: 0, ok: false }, commands: ['start Mic', 'measure', 'stop'],
    },
    {
      why: 'no answer to the probe at all: a failure after the wait',
      script: { listening: false, startAnswer: status(true), latency: null },
      result: { millis: 0, ok: false }, commands: ['start Mic', 'measure', 'stop'],
    },
    {
      why: 'no status after starting: a failure after the wait',
      script: { listening: false, startAnswer: null, latency: null },
      result: { millis: 0, ok: false }, commands: ['start Mic', 'stop'],
    },
  ])('$why', async ({ script, result, commands }) => {
    const { audio, commands: sent } = scriptedAudio(script);
    const calibration = runCalibration(audio, 'Mic');
    await vi.advanceTimersByTimeAsync(10);
    // The probe waits for the fresh input to settle before it is sent.
    if (!script.listening && script.startAnswer?.listening) expect(sent).not.toContain('measure');
    await vi.advanceTimersByTimeAsync(SETTLE_MS + 2 * EVENT_WAIT_MS);
    await expect(calibration).resolves.toEqual(result);
    expect(sent).toEqual(commands);
  });
});
