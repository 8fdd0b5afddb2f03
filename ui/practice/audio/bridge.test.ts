import { afterEach, describe, expect, it } from 'vitest';
import * as bridge from './bridge';
import { installFakeCore, removeFakeCore } from '../testing/fakeCore';

const oud = { audio: { minF0Hz: 55, maxF0Hz: 1200, onsetFloor: 40, onsetSensitivity: 1.6 } };

afterEach(removeFakeCore);

describe('bridge without the Core', () => {
  it('answers in the Core\'s place', async () => {
    const statuses: unknown[] = [];
    const latencies: unknown[] = [];
    const stopStatus = bridge.listen('audio://status', (s) => statuses.push(s));
    const stopLatency = bridge.listen('audio://latency', (l) => latencies.push(l));
    expect(bridge.hasCore()).toBe(false);
    await bridge.startListening('Mic');
    await bridge.measureLatency();
    await bridge.stopListening();
    await bridge.setReferencePitch(442);
    await bridge.setInstrument(oud);
    await bridge.announceReady();
    stopStatus();
    stopLatency();
    expect(statuses).toEqual([{ listening: false, metronome: false, sampleRate: 0, deviceName: null, messageAr: 'الاستماع إلى العود متاح في تطبيق سطح المكتب' }]);
    expect(latencies).toEqual([{ millis: 0, ok: false }]);
    expect(await bridge.listInputDevices()).toEqual([]);
    expect(await bridge.playMelody([{ qIndex: 120, atMillis: 0, millis: 300 }])).toBe(false);
    await expect(bridge.invokeCore('play_tone')).rejects.toThrow('الأمر play_tone يحتاج تطبيق سطح المكتب');
  });
});

describe('bridge with the Core', () => {
  it.each([
    ['startListening', () => bridge.startListening(null), 'start_listening', { device: null }],
    ['startMetronome', () => bridge.startMetronome(90), 'start_metronome', { bpm: 90, beatsPerBar: 4, countInBars: 2 }],
    ['playTone', () => bridge.playTone(127), 'play_tone', { qIndex: 127, millis: 700 }],
    ['playMelody', () => bridge.playMelody([{ qIndex: 120, atMillis: 0, millis: 300 }]), 'play_melody', { notes: [{ qIndex: 120, atMillis: 0, millis: 300 }] }],
    ['setReferencePitch', () => bridge.setReferencePitch(442), 'set_reference_pitch', { hz: 442 }],
    ['setLatency', () => bridge.setLatency(35), 'set_latency', { millis: 35 }],
    ['setInstrument', () => bridge.setInstrument(oud), 'set_instrument', { minHz: 55, maxHz: 1200, onsetFloor: 40, onsetSensitivity: 1.6 }],
    ['measureLatency', () => bridge.measureLatency(), 'measure_latency', {}],
    ['announceReady', () => bridge.announceReady(), 'ready', {}],
  ])('%s invokes its command', async (_name, call, command, args) => {
    const posted = installFakeCore();
    await call();
    expect(posted).toEqual([{ command, args }]);
  });

  it('passes Core failures on, except for the ready hand-off', async () => {
    installFakeCore(({ command }) => {
      throw new Error(`refused ${command}`);
    });
    await expect(bridge.setLatency(10)).rejects.toThrow('refused set_latency');
    await expect(bridge.announceReady()).resolves.toBeUndefined();
  });
});
