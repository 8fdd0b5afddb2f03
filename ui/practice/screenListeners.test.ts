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

describe('PracticeTimeMeter', () => {
  it('adds the time the flag was on, once, also when the screen closes', () => {
    let clock = 0;
    const added: number[] = [];
    const meter = new PracticeTimeMeter((s) => added.push(s), () => clock);
    meter.setActive(false);
    meter.setActive(true);
    clock = 5_000;
    meter.setActive(true);
    clock = 12_500;
    meter.setActive(false);
    meter.setActive(true);
    clock = 14_000;
    meter.close();
    meter.close();
    expect(added).toEqual([12.5, 1.5]);
  });
});
