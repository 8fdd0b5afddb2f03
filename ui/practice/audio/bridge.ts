// The UI layer's only road to the audio side of the Core. Every audio command has a small wrapper
// that answers in the Core's place when the page runs in an ordinary browser.
import * as transport from './transport';
import { runCalibration } from './latencyCalibration';
import { ListenerRegistry } from './listenerRegistry';
import { LocalMetronome, localAudioContext, playLocalTone } from './localAudio';
import { runSimulation, type SimulateOptions } from './simulator';
import type { AudioEventName, AudioEvents, AudioHandler, LatencyResult } from './audioEvents';

export type * from './audioEvents';

export const hasCore: () => boolean = transport.hasCore;

export async function invokeCore<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  if (!hasCore()) throw new Error(`الأمر ${command} يحتاج تطبيق سطح المكتب`);
  return transport.invokeCore<T>(command, args);
}

const registry = new ListenerRegistry(hasCore, async (event, deliver) =>
  transport.onCoreEvent((name, payload) => {
    if (name === event) deliver(payload);
  }));

export function listen<E extends AudioEventName>(event: E, handler: AudioHandler<E>): () => void {
  return registry.listen(event, handler);
}

export function emitLocal<E extends AudioEventName>(event: E, payload: AudioEvents[E]): void {
  registry.emitLocal(event, payload);
}

const localMetronome = new LocalMetronome(localAudioContext, emitLocal);

export const LISTENING_NEEDS_APP_AR = 'الاستماع إلى العود متاح في تطبيق سطح المكتب';

export async function listInputDevices(): Promise<string[]> {
  return hasCore() ? invokeCore<string[]>('list_input_devices') : [];
}

// Whether the Core's microphone is on, by its last status event. It is followed from the first
// start on: before anything asked for the microphone, nothing listens.
let coreListening = false;
let followingStatus = false;

export function isListening(): boolean {
  return coreListening;
}

export async function startListening(device: string | null = null): Promise<void> {
  if (hasCore()) {
    if (!followingStatus) {
      followingStatus = true;
      listen('audio://status', (status) => { coreListening = status.listening; });
    }
    await invokeCore('start_listening', { device });
    return;
  }
  emitLocal('audio://status', { listening: false, metronome: false, sampleRate: 0, deviceName: null, messageAr: LISTENING_NEEDS_APP_AR });
}

export async function stopListening(): Promise<void> {
  if (hasCore()) await invokeCore('stop_listening');
}

export async function startMetronome(bpm: number, beatsPerBar = 4, countInBars = 2): Promise<void> {
  if (hasCore()) await invokeCore('start_metronome', { bpm, beatsPerBar, countInBars });
  else localMetronome.start(bpm, beatsPerBar, countInBars);
}

export async function stopMetronome(): Promise<void> {
  if (hasCore()) await invokeCore('stop_metronome');
  else localMetronome.stop();
}

export async function playTone(qIndex: number, millis = 700): Promise<void> {
  if (hasCore()) await invokeCore('play_tone', { qIndex, millis });
  else playLocalTone(localAudioContext(), qIndex, millis);
}

export interface MelodyNoteArg {
  qIndex: number;
  atMillis: number;
  millis: number;
}

/** False without the Core: the caller then plays the notes one by one with `playTone`. */
export async function playMelody(notes: readonly MelodyNoteArg[]): Promise<boolean> {
  if (!hasCore()) return false;
  await invokeCore('play_melody', { notes });
  return true;
}

export async function stopMelody(): Promise<void> {
  if (hasCore()) await invokeCore('stop_melody');
}

export async function setReferencePitch(hz: number): Promise<void> {
  if (hasCore()) await invokeCore('set_reference_pitch', { hz });
}

export async function setLatency(millis: number): Promise<void> {
  if (hasCore()) await invokeCore('set_latency', { millis });
}

export async function measureLatency(): Promise<void> {
  if (hasCore()) await invokeCore('measure_latency');
  else emitLocal('audio://latency', { millis: 0, ok: false });
}

/** Measures the latency with the microphone on, turning it on for the measurement if it is off. */
export function calibrateLatency(device: string | null): Promise<LatencyResult> {
  return runCalibration({ isListening, startListening, stopListening, measureLatency, listen }, device);
}

export async function announceReady(): Promise<void> {
  if (!hasCore()) return;
  try {
    await invokeCore('ready');
  } catch {
    // The Core shows the window after its own fallback delay anyway.
  }
}

export interface DetectorProfile {
  minF0Hz: number;
  maxF0Hz: number;
  onsetFloor: number;
  onsetSensitivity: number;
}

export async function setInstrument(instrument: { audio: DetectorProfile }): Promise<void> {
  if (!hasCore()) return;
  const { minF0Hz, maxF0Hz, onsetFloor, onsetSensitivity } = instrument.audio;
  await invokeCore('set_instrument', { minHz: minF0Hz, maxHz: maxF0Hz, onsetFloor, onsetSensitivity });
}

export function simulateNotes(notes: readonly number[], options: SimulateOptions = {}): () => void {
  return runSimulation(emitLocal, notes, options);
}
