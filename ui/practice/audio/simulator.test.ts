import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { runSimulation, simulatedFrames, SIMULATED_HOP_S } from './simulator';
import type { AudioEventName, AudioEvents } from './audioEvents';

describe('simulatedFrames', () => {
  it('plays each note as a voiced stretch and six silent hops', () => {
    const frames = simulatedFrames([138, 120], { startAt: 2, centsOffsets: [0, -50] });
    expect(frames).toHaveLength(130);
    expect(frames.filter((f) => f.f0 !== null)).toHaveLength(118);
    expect(frames.flatMap((f, i) => (f.onset ? [i] : []))).toEqual([0, 65]);
    expect(frames[129].t).toBeCloseTo(2 + 129 * SIMULATED_HOP_S, 9);
    expect(frames[0]).toEqual({ t: 2, f0: 440, conf: 0.95, rms: 0.2, onset: true });
    expect(frames[59]).toEqual({ t: expect.closeTo(2 + 59 * SIMULATED_HOP_S, 9), f0: null, conf: 0, rms: 0.001, onset: false });
    expect(frames[65].f0).toBeCloseTo(261.6256 * 2 ** (-50 / 1200), 3);
  });

  it('keeps at least one frame per stretch for very short notes', () => {
    const frames = simulatedFrames([138], { noteSeconds: 0.01 });
    expect(frames.map((f) => f.f0 !== null)).toEqual([true, false, false, false, false, false, false]);
  });
});

describe('runSimulation', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function collect() {
    const events: Array<[AudioEventName, unknown]> = [];
    const emit = <E extends AudioEventName>(event: E, payload: AudioEvents[E]) => events.push([event, payload]);
    return { events, emit };
  }

  it('emits frames as their time comes, then calls onDone once', () => {
    const { events, emit } = collect();
    const onDone = vi.fn();
    runSimulation(emit, [138, 140], { onDone });
    vi.advanceTimersByTime(400);
    const early = events.filter(([e]) => e === 'audio://pitch-frame').length;
    expect(early).toBe(Math.floor(0.4 / SIMULATED_HOP_S) + 1);
    vi.advanceTimersByTime(2000);
    expect(events.filter(([e]) => e === 'audio://pitch-frame')).toHaveLength(130);
    expect(events.filter(([e]) => e === 'audio://onset').map(([, p]) => p)).toEqual([
      { t: 0, strength: 100 }, { t: expect.closeTo(65 * SIMULATED_HOP_S, 9), strength: 100 },
    ]);
    expect(onDone).toHaveBeenCalledOnce();
  });

  it('stops at once when cancelled, without onDone', () => {
    const { events, emit } = collect();
    const onDone = vi.fn();
    const cancel = runSimulation(emit, [138], { onDone });
    vi.advanceTimersByTime(80);
    cancel();
    const count = events.length;
    vi.advanceTimersByTime(2000);
    expect(events).toHaveLength(count);
    expect(onDone).not.toHaveBeenCalled();
  });
});
