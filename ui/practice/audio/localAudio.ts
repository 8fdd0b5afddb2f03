// Sound through the page's own audio output, used only when the interface runs without the Core
// (an ordinary browser during development): a simple tone and a metronome click with ticks.
import { frequencyOf } from '../../model/pitch';
import type { Emit, MetronomeTick } from './audioEvents';

let sharedContext: AudioContext | undefined;

/** The one audio context of the local fallbacks, created on first use and woken when suspended. */
export function localAudioContext(): AudioContext {
  sharedContext ??= new AudioContext();
  if (sharedContext.state === 'suspended') sharedContext.resume().catch(() => undefined);
  return sharedContext;
}

/** A triangle tone; the reference-pitch setting is the Core's business and is not applied here. */
export function playLocalTone(context: AudioContext, qIndex: number, millis: number): void {
  const start = context.currentTime;
  const end = start + millis / 1000;
  const oscillator = context.createOscillator();
  oscillator.type = 'triangle';
  oscillator.frequency.value = frequencyOf(qIndex, 440);
  const gain = context.createGain();
  gain.gain.setValueAtTime(0, start);
  gain.gain.linearRampToValueAtTime(0.22, start + 0.01);
  gain.gain.exponentialRampToValueAtTime(1e-4, end);
  oscillator.connect(gain).connect(context.destination);
  oscillator.start(start);
  oscillator.stop(end + 0.05);
}

/** Where beat k (counted from 0, count-in included) falls: bars start again at 1 after the count-in. */
export function metronomeTick(k: number, beatsPerBar: number, countInBeats: number): Omit<MetronomeTick, 't'> {
  const countIn = k < countInBeats;
  const n = countIn ? k : k - countInBeats;
  return { beat: (n % beatsPerBar) + 1, bar: Math.floor(n / beatsPerBar) + 1, countIn };
}

const SCHEDULE_EVERY_MS = 25;
const LOOKAHEAD_S = 0.15;
const FIRST_BEAT_DELAY_S = 0.1;

export class LocalMetronome {
  private timer: ReturnType<typeof setInterval> | undefined;
  private nextBeat = 0;
  private beatCounter = 0;
  private beatsPerBar = 4;
  private countInBeats = 0;
  private beatLength = 1;
  private origin = 0;

  constructor(
    private readonly context: () => AudioContext,
    private readonly emit: Emit,
  ) {}

  get running(): boolean {
    return this.timer !== undefined;
  }

  start(bpm: number, beatsPerBar: number, countInBars: number): void {
    // A restart replaces the beats without a stopped status between, as the Core's metronome does,
    // so that a listener following the status does not take the restart for an end.
    this.halt();
    const context = this.context();
    this.beatLength = 60 / bpm;
    this.beatsPerBar = Math.max(1, beatsPerBar);
    this.countInBeats = countInBars * this.beatsPerBar;
    this.beatCounter = 0;
    this.origin = context.currentTime;
    this.nextBeat = this.origin + FIRST_BEAT_DELAY_S;
    this.timer = setInterval(() => this.schedule(context), SCHEDULE_EVERY_MS);
    this.emit('audio://status', { listening: false, metronome: true, sampleRate: context.sampleRate, deviceName: null, messageAr: null });
    this.schedule(context);
  }

  stop(): void {
    this.halt();
    this.emit('audio://status', { listening: false, metronome: false, sampleRate: 0, deviceName: null, messageAr: null });
  }

  private halt(): void {
    clearInterval(this.timer);
    this.timer = undefined;
  }

  private schedule(context: AudioContext): void {
    while (this.nextBeat < context.currentTime + LOOKAHEAD_S) {
      const at = this.nextBeat;
      const tick = { t: at - this.origin, ...metronomeTick(this.beatCounter, this.beatsPerBar, this.countInBeats) };
      this.click(context, at, tick.beat === 1);
      setTimeout(() => this.emit('audio://metronome-tick', tick), Math.max(0, (at - context.currentTime) * 1000));
      this.beatCounter += 1;
      this.nextBeat += this.beatLength;
    }
  }

  private click(context: AudioContext, at: number, accented: boolean): void {
    const oscillator = context.createOscillator();
    oscillator.frequency.value = accented ? 1600 : 1100;
    const gain = context.createGain();
    gain.gain.setValueAtTime(accented ? 0.35 : 0.22, at);
    gain.gain.exponentialRampToValueAtTime(1e-4, at + 0.03);
    oscillator.connect(gain).connect(context.destination);
    oscillator.start(at);
    oscillator.stop(at + 0.05);
  }
}
