import { describe, expect, it } from 'vitest';
import { CaptureRecorder, PracticeTimeMeter } from './screenListeners';
import { ListenerRegistry } from './listenerRegistry';

describe('CaptureRecorder', () => {
  it('keeps frames and onsets only between start and end', () => {
    const registry = new ListenerRegistry(() => false, async () => () => undefined);
    const recorder = new CaptureRecorder();
    const detach = recorder.attach((event, handler) => registry.listen(event, handler));
    const frame = (t: number) => ({ t, f0: 220, conf: 0.9, rms: 0.1 });
    registry.emitLocal('audio://pitch-frame', frame(0));
    registry.emitLocal('audio://metronome-tick', { t: 0.5, beat: 2, bar: 1, countIn: true });
    recorder.startCapture();
    registry.emitLocal('audio://pitch-frame', frame(1));
    registry.emitLocal('audio://onset', { t: 1, strength: 50 });
    expect(recorder.endCapture()).toEqual({ frames: [frame(1)], onsets: [{ t: 1, strength: 50 }] });
    registry.emitLocal('audio://pitch-frame', frame(2));
    expect(recorder.endCapture().frames).toEqual([frame(1)]);
    expect(recorder.tick).toEqual({ t: 0.5, beat: 2, bar: 1, countIn: true });
    recorder.clear();
    expect(recorder.tick).toBeUndefined();
    expect(recorder.endCapture()).toEqual({ frames: [], onsets: [] });
    detach();
    recorder.startCapture();
    registry.emitLocal('audio://pitch-frame', frame(3));
    expect(recorder.endCapture().frames).toEqual([]);
  });
});

type MeterStep = ['on' | 'off' | 'commit' | 'close', number];

describe('PracticeTimeMeter', () => {
  // Each step happens at the given wall-clock second; the amounts are what reached the practice log.
  it.each<[string, MeterStep[], number[]]>([
    ['adds the time the flag was on, once, also when the screen closes',
      [['off', 0], ['on', 0], ['on', 5], ['off', 12.5], ['on', 12.5], ['close', 14], ['close', 14]], [13, 2]],
    ['commits whole seconds while running and only the rest at the end',
      [['on', 0], ['commit', 5.2], ['commit', 10.9], ['off', 12.6]], [5, 5, 3]],
    ['counts a session as its rounded length however often it was committed',
      [['on', 0], ['commit', 1.9], ['commit', 2.1], ['commit', 2.2], ['close', 61.4]], [1, 1, 59]],
    ['commits nothing twice when the end comes right after a commit',
      [['on', 0], ['commit', 7], ['commit', 7], ['off', 7.2], ['commit', 9]], [7]],
    ['commits nothing while off or under a second',
      [['commit', 3], ['on', 3], ['commit', 3.6], ['off', 3.6]], []],
    ['starts counting afresh after a pause',
      [['on', 0], ['commit', 4], ['off', 4.4], ['on', 10], ['commit', 12], ['close', 13]], [4, 2, 1]],
  ])('%s', (_name, steps, expected) => {
    let clock = 0;
    const added: number[] = [];
    const meter = new PracticeTimeMeter((s) => added.push(s), () => clock);
    for (const [step, second] of steps) {
      clock = second * 1000;
      if (step === 'on' || step === 'off') meter.setActive(step === 'on');
      else meter[step]();
    }
    expect(added).toEqual(expected);
  });
});
