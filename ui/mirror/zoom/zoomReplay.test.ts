import { describe, expect, it } from 'vitest';
import { frameAt, loopPosition, ReplayRecorder, replaySpan } from './replay';
import { captionFontPx, followHand, initialZoom, stepReach, zoomCaption, zoomCrop, zoomSize, type ZoomState } from './zoom';
import type { HandAxes } from '../types';

const axes = (x: number, y: number, width: number): HandAxes =>
  ({ centre: { x, y }, axisX: { x: 0, y: -1 }, axisY: { x: 1, y: 0 }, width, scale: 0.1 });

describe('hand zoom', () => {
  it.each([
    { width: 0.02, size: 0.08 },
    { width: 0.1, size: 0.3 },
    { width: 0.4, size: 1 },
  ])('a palm width of $width gives a zoom size of $size', ({ width, size }) => {
    expect(zoomSize(width)).toBeCloseTo(size, 9);
  });

  const state = (x: number, y: number, size: number): ZoomState => ({ centre: { x, y }, size, lostSince: null });
  it.each([
    { name: 'a square view on the whole width is limited by the picture height', state: state(0.5, 0.5, 1), view: { width: 400, height: 400 },
      crop: { x: 80, y: 0, width: 480, height: 480 } },
    { name: 'a very wide view shows the full width at its own aspect', state: state(0.5, 0.5, 1), view: { width: 800, height: 200 },
      crop: { x: 0, y: 160, width: 640, height: 160 } },
    { name: 'a tall view is limited by the picture height and keeps its aspect', state: state(0.5, 0.5, 1), view: { width: 200, height: 400 },
      crop: { x: 200, y: 0, width: 240, height: 480 } },
    { name: 'a hand at the left edge: the crop is pushed inside', state: state(0, 0.5, 0.25), view: { width: 320, height: 200 },
      crop: { x: 0, y: 190, width: 160, height: 100 } },
    { name: 'a hand at the bottom right corner', state: state(1, 1, 0.25), view: { width: 320, height: 200 },
      crop: { x: 480, y: 380, width: 160, height: 100 } },
    { name: 'before the hand is seen: the whole picture around its centre', state: initialZoom(), view: { width: 320, height: 200 },
      crop: { x: 0, y: 40, width: 640, height: 400 } },
  ])('$name', ({ state: s, view, crop }) => {
    const got = zoomCrop({ width: 640, height: 480 }, view, s);
    for (const key of ['x', 'y', 'width', 'height'] as const) expect(got[key]).toBeCloseTo(crop[key], 6);
  });

  it('takes the first sighting as it is, then glides, ignoring small size changes', () => {
    const first = followHand(initialZoom(), axes(0.5, 0.5, 0.1), 0, 0);
    expect(first).toEqual({ centre: { x: 0.5, y: 0.5 }, size: expect.closeTo(0.3, 9), lostSince: null });
    const moved = followHand(first, axes(0.6, 0.5, 0.105), 0, 0.016);
    expect(moved.centre!.x).toBeCloseTo(0.512, 9);
    expect(moved.size).toBeCloseTo(0.3, 9);
    expect(followHand(first, axes(0.5, 0.5, 0.2), 0, 0.016).size).toBeCloseTo(0.3 + 0.12 * 0.3, 9);
    // The reach moves the target toward the fingers: 0.85 palm lengths along axisX.
    expect(followHand(initialZoom(), axes(0.5, 0.5, 0.1), 0.85, 0).centre!.y).toBeCloseTo(0.5 - 0.085, 9);
  });

  it.each([
    { name: 'never seen', steps: [] as (number | null)[], now: 5, caption: 'vision.zoom.waiting' },
    { name: 'seen', steps: [0], now: 5, caption: null },
    { name: 'lost for 0.4 s', steps: [0, 1], now: 1.4, caption: null },
    { name: 'lost for 0.6 s keeps the last place', steps: [0, 1, 1.3], now: 1.6, caption: 'vision.zoom.lost' },
  ])('caption when the hand was $name', ({ steps, now, caption }) => {
    // The first step sees the hand; the later ones do not.
    const s = steps.reduce<ZoomState>((z, t, i) => followHand(z, i === 0 ? axes(0.5, 0.5, 0.1) : null, 0, t!), initialZoom());
    expect(zoomCaption(s, now)).toBe(caption);
    if (steps.length > 1) expect(s.lostSince).toBe(steps[1]);
  });

  it.each([
    { from: 0.85, step: 1 as const, times: 6, reach: 1.75 },
    { from: 0.85, step: 1 as const, times: 7, reach: 1.8 },
    { from: 0.85, step: -1 as const, times: 6, reach: 0 },
    { from: 0.85, step: -1 as const, times: 5, reach: 0.1 },
  ])('zoomReach $from, step $step × $times → $reach', ({ from, step, times, reach }) => {
    let r = from;
    for (let i = 0; i < times; i++) r = stepReach(r, step);
    expect(r).toBe(reach);
  });

  it.each([
    { name: 'a caption that fits keeps its size', width: 200, available: 226, px: 12 },
    { name: 'a caption too wide for the side column shrinks to fit', width: 300, available: 226, px: 9.04 },
    { name: 'a far too wide caption stops at the least size', width: 600, available: 226, px: 8 },
  ])('$name', ({ width, available, px }) => {
    expect(captionFontPx(width, 12, available, 8)).toBeCloseTo(px, 2);
  });
});

describe('replay film', () => {
  it.each([
    { kept: [0], t: 0.05, due: false },
    { kept: [0], t: 0.084, due: true },
    { kept: [0], t: 1 / 12, due: true },
    { kept: [], t: 0, due: true },
  ])('after frames at $kept, a frame at $t is due: $due', ({ kept, t, due }) => {
    const recorder = new ReplayRecorder<number>();
    kept.forEach((k) => recorder.push(k, k));
    expect(recorder.due(t)).toBe(due);
  });

  it('is never due at 0 frames a second', () => {
    expect(new ReplayRecorder<number>(90, 0).due(0)).toBe(false);
  });

  it('keeps frames in time order when their encodings finish out of order', () => {
    const recorder = new ReplayRecorder<string>();
    for (const t of [0, 0.25, 0.0833, 0.1667, 0.3333]) recorder.push(t, String(t));
    expect(recorder.frames.map((f) => f.t)).toEqual([0, 0.0833, 0.1667, 0.25, 0.3333]);
    expect(recorder.lastAt).toBe(0.3333);
  });

  const film = (seconds: number) => {
    const recorder = new ReplayRecorder<number>();
    for (let n = 0; n < seconds * 12; n++) if (recorder.due(n / 12)) recorder.push(n / 12, n);
    return recorder;
  };

  it('keeps only the last 90 s of a 120 s take, at most 90 × 12 + 1 frames', () => {
    const recorder = film(120);
    expect(recorder.length).toBeLessThanOrEqual(90 * 12 + 1);
    expect(recorder.frames[0].t).toBeGreaterThanOrEqual(recorder.lastAt! - 90);
    expect(recorder.frames[0].t).toBeLessThan(30.1);
    recorder.clear();
    expect(recorder).toMatchObject({ length: 0, lastAt: null });
  });

  const frames = film(120).frames;
  it.each([
    { name: 'a note in the middle of the film', note: { tStart: 60, tEnd: 60.5 }, span: { from: 59.1, to: 61 } },
    { name: 'a note from the first 30 s of a 120 s take', note: { tStart: 10, tEnd: 10.5 }, span: null },
    { name: 'a note at the film’s end is cut to its last frame', note: { tStart: 119.5, tEnd: 119.9 }, span: { from: 118.6, to: frames[frames.length - 1].t } },
    { name: 'a note just past the film’s end leaves too little', note: { tStart: 120.8, tEnd: 121 }, span: null },
  ])('span: $name', ({ note, span }) => {
    const got = replaySpan(frames, note);
    if (span === null) expect(got).toBeNull();
    else expect(got).toEqual({ from: expect.closeTo(span.from, 6), to: expect.closeTo(span.to, 6) });
  });

  it('has no span without frames', () => {
    expect(replaySpan([], { tStart: 0, tEnd: 1 })).toBeNull();
  });

  it.each([
    { speed: 0.25, elapsed: 6.4, position: 10 },
    { speed: 0.25, elapsed: 3.2, position: 10.8 },
    { speed: 1, elapsed: 1.7, position: 10.1 },
    { speed: 0.5, elapsed: 1, position: 10.5 },
  ])('a 1.6 s span at speed $speed after $elapsed s stands at $position', ({ speed, elapsed, position }) => {
    expect(loopPosition({ from: 10, to: 11.6 }, elapsed, speed)).toBeCloseTo(position, 9);
  });

  it.each([
    { position: -1, index: -1 },
    { position: 0, index: 0 },
    { position: 0.1, index: 1 },
    { position: 0.2, index: 2 },
    { position: 99, index: 3 },
  ])('at $position the frame shown is $index', ({ position, index }) => {
    expect(frameAt([0, 1 / 12, 2 / 12, 3 / 12].map((t) => ({ t, frame: null })), position)).toBe(index);
  });
});
