// What counts as playing the exercise again once the tracker has heard every note: a new note,
// never the last one ringing on.
import { describe, expect, it } from 'vitest';
import { frequencyOf } from '../../model/pitch';
import { PlayAgainWatch } from './playAgain';

const C4 = 120;
const hz = (qIndex: number, cents = 0) => frequencyOf(qIndex, 440) * 2 ** (cents / 1200);
const voiced = (t: number, qIndex: number, conf = 0.95, cents = 0) => ({ t, f0: hz(qIndex, cents), conf });
const silent = (t: number) => ({ t, f0: null, conf: 0 });

describe('PlayAgainWatch', () => {
  // The tracker finished at t = 1.0 on C4; each row is what came after, and which frame (if any) starts again.
  const cases = [
    { name: 'the tail of the last note', frames: [voiced(1.01, C4), voiced(1.02, C4), voiced(1.3, C4)].map((f, i) => ({ ...f, t: 1.01 + i * 0.011 })), again: -1 },
    { name: 'a dip in confidence inside the ringing note', frames: [voiced(1.01, C4, 0.8), voiced(1.022, C4, 0.81), voiced(1.033, C4 + 1, 0.88), voiced(1.044, C4)], again: -1 },
    { name: 'an attack transient far off before the note goes on', frames: [voiced(1.01, C4 + 40, 0), voiced(1.02, C4)], again: -1 },
    { name: 'the last note played again after a rest', frames: [silent(1.01), silent(1.2), voiced(1.4, C4)], again: 2 },
    { name: 'the first note straight after the last', frames: [voiced(1.01, C4), voiced(1.02, 96)], again: 1 },
    { name: 'a new note heard without confidence', frames: [silent(1.1), voiced(1.5, 96, 0.5), voiced(1.51, 96)], again: 2 },
  ];
  it.each(cases)('$name', ({ frames, again }) => {
    const watch = new PlayAgainWatch(C4, 440, 1.0);
    expect(frames.findIndex((frame) => watch.startsAgain(frame))).toBe(again);
  });

  it('takes any confident note as a new start when the tracker took no note', () => {
    expect(new PlayAgainWatch(null, 440, 1.0).startsAgain(voiced(1.01, C4))).toBe(true);
  });
});
