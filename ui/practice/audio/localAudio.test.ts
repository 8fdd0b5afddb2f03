import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LocalMetronome, metronomeTick } from './localAudio';
import type { AudioEventName, AudioEvents, MetronomeTick } from './audioEvents';

// Just enough of an audio context: a clock that follows the faked wall clock, and nodes that
// record what was scheduled.
function fakeContext(start: number) {
  const clicks: Array<{ at: number; hz: number }> = [];
  const param = () => ({ value: 0, setValueAtTime: vi.fn(), linearRampToValueAtTime: vi.fn(), exponentialRampToValueAtTime: vi.fn() });
  const node = () => ({ connect: (next: unknown) => next });
  const context = {
    sampleRate: 48000,
    destination: {},
    get currentTime() {
      return (Date.now() - start) / 1000;
    },
    createGain: () => ({ ...node(), gain: param() }),
    createOscillator: () => {
      const oscillator = { ...node(), type: 'sine', frequency: param(), start: (at: number) => clicks.push({ at, hz: oscillator.frequency.value }), stop: vi.fn() };
      return oscillator;
    },
  };
  return { context: context as unknown as AudioContext, clicks };
}

describe('metronomeTick', () => {
  it.each([
    [0, 4, 8, { beat: 1, bar: 1, countIn: true }],
    [5, 4, 8, { beat: 2, bar: 2, countIn: true }],
    [8, 4, 8, { beat: 1, bar: 1, countIn: false }],
    [14, 4, 8, { beat: 3, bar: 2, countIn: false }],
    [3, 3, 0, { beat: 1, bar: 2, countIn: false }],
  ])('beat %i with %i per bar and %i count-in beats', (k, perBar, countIn, expected) => {
    expect(metronomeTick(k, perBar, countIn)).toEqual(expected);
  });
});

describe('LocalMetronome', () => {
  beforeEach(() => vi.useFakeTimers({ now: 1_000_000 }));
  afterEach(() => vi.useRealTimers());

  it('ticks through the count-in and starts the bars again', () => {
    const { context, clicks } = fakeContext(Date.now());
    const events: Array<[AudioEventName, unknown]> = [];
    const emit = <E extends AudioEventName>(event: E, payload: AudioEvents[E]) => events.push([event, payload]);
    const metronome = new LocalMetronome(() => context, emit);
    metronome.start(60, 4, 2);
    vi.advanceTimersByTime(10_050);
    metronome.stop();
    const ticks = events.filter(([e]) => e === 'audio://metronome-tick').map(([, p]) => p as MetronomeTick);
    expect(ticks.slice(0, 10).map((t) => [t.beat, t.bar, t.countIn])).toEqual([
      [1, 1, true], [2, 1, true], [3, 1, true], [4, 1, true],
      [1, 2, true], [2, 2, true], [3, 2, true], [4, 2, true],
      [1, 1, false], [2, 1, false],
    ]);
    expect(ticks.map((t) => t.t)).toEqual(ticks.map((_, i) => expect.closeTo(0.1 + i, 9)));
    expect(clicks.slice(0, 5).map((c) => c.hz)).toEqual([1600, 1100, 1100, 1100, 1600]);
    expect(events[0]).toEqual(['audio://status', { listening: false, metronome: true, sampleRate: 48000, deviceName: null, messageAr: null }]);
    expect(events.at(-1)).toEqual(['audio://status', { listening: false, metronome: false, sampleRate: 0, deviceName: null, messageAr: null }]);
    expect(metronome.running).toBe(false);
  });

  it('schedules nothing after stopping and restarts from the first beat', () => {
    const { context } = fakeContext(Date.now());
    const ticks: MetronomeTick[] = [];
    const running: boolean[] = [];
    const emit = <E extends AudioEventName>(event: E, payload: AudioEvents[E]) => {
      if (event === 'audio://metronome-tick') ticks.push(payload as MetronomeTick);
      if (event === 'audio://status') running.push((payload as AudioEvents['audio://status']).metronome);
    };
    const metronome = new LocalMetronome(() => context, emit);
    metronome.start(120, 4, 0);
    vi.advanceTimersByTime(1_000);
    metronome.start(240, 4, 0);
    vi.advanceTimersByTime(300);
    const afterRestart = ticks.length;
    metronome.stop();
    vi.advanceTimersByTime(2_000);
    expect(ticks.slice(0, 2).map((t) => t.beat)).toEqual([1, 2]);
    expect(ticks[afterRestart - 1].t).toBeLessThan(0.3);
    expect(ticks.length - afterRestart).toBeLessThanOrEqual(1);
    // A restart is no stop: the status says running twice, and stopped only at the end.
    expect(running).toEqual([true, true, false]);
  });
});
