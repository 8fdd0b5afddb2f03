import { describe, expect, it } from 'vitest';
import { HandTracker } from './handTracker';
import { hand, handWithout } from './testHands';
import type { HandDetection } from '../types';

interface Frame {
  t: number;
  hands: HandDetection[];
}

const at = (x: number, y = 0.5, width = 0.1): HandDetection => hand({ x, y }, width);

describe('HandTracker', () => {
  it.each<{ name: string; frames: Frame[]; ids: number[] }>([
    { name: 'a palm that moved 0.24 palm-width-0.1 continues its track', frames: [{ t: 0, hands: [at(0.3)] }, { t: 0.03, hands: [at(0.54)] }], ids: [1] },
    { name: 'a palm that moved 0.26 starts a new track', frames: [{ t: 0, hands: [at(0.3)] }, { t: 0.03, hands: [at(0.56)] }], ids: [1, 2] },
    { name: 'two detections in one frame never join one track', frames: [{ t: 0, hands: [at(0.5)] }, { t: 0.03, hands: [at(0.5), at(0.51)] }], ids: [1, 2] },
    { name: 'two hands in the first frame make two tracks in their order', frames: [{ t: 0, hands: [at(0.2), at(0.21)] }], ids: [1, 2] },
    { name: 'a track seen exactly 0.5 s ago stays', frames: [{ t: 1, hands: [at(0.3)] }, { t: 1.5, hands: [] }], ids: [1] },
    { name: 'a track unseen for more than 0.5 s is dropped', frames: [{ t: 1, hands: [at(0.3)] }, { t: 1.51, hands: [] }], ids: [] },
    { name: 'frames without hands only age the tracks', frames: [{ t: 0, hands: [at(0.3)] }, { t: 0.2, hands: [] }, { t: 0.4, hands: [at(0.31)] }, { t: 0.8, hands: [] }], ids: [1] },
    { name: 'a detection without a palm centre is skipped', frames: [{ t: 0, hands: [handWithout(17)] }], ids: [] },
    // Index and pinky at one place: the match radius falls back to 2.5 × 0.1.
    { name: 'a palm without width matches within 0.25', frames: [{ t: 0, hands: [at(0.3, 0.5, 0)] }, { t: 0.03, hands: [at(0.54, 0.5, 0)] }], ids: [1] },
  ])('$name', ({ frames, ids }) => {
    const tracker = new HandTracker();
    for (const frame of frames) tracker.update(frame.hands, frame.t);
    expect(tracker.ids()).toEqual(ids);
    expect(tracker.count).toBe(ids.length);
  });

  it('gives a detection to the earlier track when two tracks are equally near', () => {
    const tracker = new HandTracker();
    tracker.update([at(0.4), at(0.6)], 0);
    const between = at(0.5);
    tracker.update([between], 0.03);
    expect(tracker.histories()[0]).toHaveLength(2);
    expect(tracker.histories()[0][1]).toBe(between);
    expect(tracker.histories()[1]).toHaveLength(1);
  });

  it('keeps the last 45 detections of a hand, oldest first', () => {
    const tracker = new HandTracker();
    const detections = Array.from({ length: 50 }, (_, i) => at(0.3 + i * 0.001));
    detections.forEach((d, i) => tracker.update([d], i / 30));
    expect(tracker.histories()[0]).toEqual(detections.slice(5));
  });

  it('keeps counting identifiers across a reset', () => {
    const tracker = new HandTracker();
    tracker.update([at(0.2), at(0.8)], 0);
    tracker.reset();
    expect(tracker.count).toBe(0);
    tracker.update([at(0.2)], 0.03);
    expect(tracker.ids()).toEqual([3]);
  });
});
