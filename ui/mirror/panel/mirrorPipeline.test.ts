import { describe, expect, it } from 'vitest';
import { MirrorPipeline } from './mirrorPipeline';
import { mirrorProfile } from '../framing/mirrorProfile';
import { hand } from '../capture/testHands';
import type { VisionFrame } from '../types';

const oud = mirrorProfile({ excitation: 'plucked', layout: 'dastan' });
const qanun = mirrorProfile({ excitation: 'plucked', layout: 'course' });

/** Frame i of a student playing: the fretting hand still on the left, the picking hand strumming on the right. */
function playing(i: number, synced = true): VisionFrame {
  return {
    t: i / 30,
    synced,
    fps: 30,
    hands: [hand({ x: 0.3, y: 0.5 }, 0.1), hand({ x: 0.7 + (i % 2 ? 0.02 : -0.02), y: 0.5 }, 0.1)],
  };
}

const empty = (i: number): VisionFrame => ({ t: i / 30, synced: true, fps: 30, hands: [] });
const nowOf = (frame: VisionFrame) => frame.t * 1000;

function feed(pipeline: MirrorPipeline, frames: VisionFrame[], light: () => number | null = () => 0.5) {
  return frames.map((frame) => pipeline.frame(frame, nowOf(frame), light));
}

const range = (from: number, to: number) => Array.from({ length: to - from }, (_, k) => from + k);

describe('mirror pipeline per frame', () => {
  it('names the roles, measures the fretting hand and fills the checklist once warm', () => {
    const pipeline = new MirrorPipeline(oud);
    const outcomes = feed(pipeline, range(0, 30).map((i) => playing(i)));
    const last = outcomes[outcomes.length - 1];
    expect(outcomes[18].display.line).toEqual({ key: 'vision.framing.checking', good: true });
    expect(last.display.line).toEqual({ key: 'vision.framing.ok', good: true });
    expect(last.display.checklist.map((item) => [item.id, item.ok])).toEqual([['light', true], ['distance', true], ['bothHands', true], ['roles', true]]);
    expect(last.display.neckAxis?.x).toBeCloseTo(1, 9);
    expect(last.zoom.fretting?.centre.x).toBeCloseTo(0.3, 9);
    expect(last.zoom.picking).not.toBeNull();
    expect(last.recorded).toBeNull();
  });

  it.each([
    { name: 'a profile without hand names has three items', profile: qanun, ids: ['light', 'distance', 'bothHands'] },
    { name: 'the oud has four', profile: oud, ids: ['light', 'distance', 'bothHands', 'roles'] },
  ])('$name', ({ profile, ids }) => {
    const [outcome] = feed(new MirrorPipeline(profile), [playing(0)]);
    expect(outcome.display.checklist.map((item) => item.id)).toEqual(ids);
  });

  it('measures light at most every 500 ms', () => {
    const times: number[] = [];
    const pipeline = new MirrorPipeline(oud);
    for (const i of range(0, 40)) pipeline.frame(playing(i), i * 40, () => { times.push(i * 40); return 0.5; });
    expect(times).toEqual([0, 520, 1040, 1560]);
  });

  it('keeps the last neck axis while roles are unknown', () => {
    const pipeline = new MirrorPipeline(oud);
    feed(pipeline, range(0, 10).map((i) => playing(i)));
    // A second later the picking hand's track has been forgotten.
    const [outcome] = feed(pipeline, [{ ...playing(40), hands: [hand({ x: 0.3, y: 0.5 })] }]);
    expect(outcome.display.rolesKnown).toBe(false);
    expect(outcome.display.neckAxis?.x).toBeCloseTo(1, 9);
  });

  it('forgets roles, framing and the remembered side on reset', () => {
    const pipeline = new MirrorPipeline(oud);
    feed(pipeline, range(0, 30).map((i) => playing(i)));
    pipeline.reset();
    const [outcome] = feed(pipeline, [playing(30)]);
    expect(outcome.display.rolesKnown).toBe(false);
    expect(outcome.display.line.key).toBe('vision.framing.checking');
  });
});

describe('mirror pipeline take lifecycle', () => {
  const noResult = () => ({ result: null, onsets: [] });

  it('keeps samples taken during the count-in and starts the play at the last pick sample', () => {
    const pipeline = new MirrorPipeline(oud);
    feed(pipeline, range(0, 5).map((i) => playing(i)));
    pipeline.take(false, true, true, noResult);
    feed(pipeline, range(5, 10).map((i) => playing(i)));
    pipeline.take(true, false, true, noResult);
    feed(pipeline, range(10, 12).map((i) => playing(i)));
    const samples = pipeline.takeSamples();
    expect(samples.fretting.map((s) => s.t)).toEqual(range(5, 12).map((i) => i / 30));
    expect(samples.playStart).toBeCloseTo(9 / 30, 9);
    expect(samples.neckSeen).toBe(true);
  });

  it.each([
    { name: 'unsynced frames give no pick samples', synced: false, profile: oud, fretting: 5, picks: 0 },
    { name: 'synced frames give both', synced: true, profile: oud, fretting: 5, picks: 5 },
    { name: 'a profile without measurements gives none', synced: true, profile: qanun, fretting: 0, picks: 0 },
  ])('$name', ({ synced, profile, fretting, picks }) => {
    const pipeline = new MirrorPipeline(profile);
    feed(pipeline, range(0, 5).map((i) => playing(i, synced)));
    pipeline.take(true, false, true, noResult);
    feed(pipeline, range(5, 10).map((i) => playing(i, synced)));
    expect(pipeline.takeSamples().fretting).toHaveLength(fretting);
    expect(pipeline.takeSamples().picks).toHaveLength(picks);
  });

  it('empties the samples at the next arming, not at disarming', () => {
    const pipeline = new MirrorPipeline(oud);
    pipeline.take(true, false, true, noResult);
    feed(pipeline, range(0, 10).map((i) => playing(i)));
    pipeline.take(false, false, true, noResult);
    feed(pipeline, range(10, 15).map((i) => playing(i)));
    expect(pipeline.takeArmed).toBe(false);
    expect(pipeline.takeSamples().fretting.length).toBeGreaterThan(0);
    pipeline.take(true, false, true, noResult);
    expect(pipeline.takeSamples()).toMatchObject({ fretting: [], picks: [], good: 0, total: 0, playStart: null, neckSeen: false });
  });

  it.each([
    // 20 warming frames are never good; then good frames, then frames without hands.
    { name: '60 % good frames: usable', warmup: 20, good: 30, bad: 0, attempted: true, usable: true },
    { name: 'fewer than 60 % good frames: unusable', warmup: 20, good: 9, bad: 0, attempted: true, usable: false },
    { name: 'the camera off: unusable and not attempted', warmup: 0, good: 0, bad: 0, attempted: false, usable: false },
    { name: 'no frame recorded: unusable but attempted', warmup: 0, good: 0, bad: 0, attempted: true, usable: false },
  ])('$name', ({ warmup, good, bad, attempted, usable }) => {
    const pipeline = new MirrorPipeline(oud);
    pipeline.take(true, false, attempted, noResult);
    feed(pipeline, [...range(0, warmup + good).map((i) => playing(i)), ...range(warmup + good, warmup + good + bad).map(empty)]);
    const notes = pipeline.take(false, false, attempted, noResult);
    expect(notes).toMatchObject({ usable, attempted, problem: null, fusion: null });
  });

  it('counts good frames against all recorded frames: 30 of 50 is exactly enough', () => {
    const pipeline = new MirrorPipeline(oud);
    feed(pipeline, range(0, 20).map((i) => playing(i)));
    pipeline.take(true, false, true, noResult);
    const outcomes = feed(pipeline, [...range(20, 50).map((i) => playing(i)), ...range(50, 70).map(empty)]);
    expect(pipeline.takeSamples()).toMatchObject({ total: 50 });
    expect(pipeline.takeSamples().good).toBeGreaterThanOrEqual(30);
    expect(outcomes[0].recorded).toMatchObject({ framing: 'ok', rolesKnown: true, synced: true, fps: 30 });
    expect((outcomes[0].recorded!.hands as { lm: unknown[] }[])[0].lm).toEqual([[0.3, 0.7], [0.35, 0.4], [0.3, 0.5], [0.3, 0.5], [0.25, 0.4]]);
  });

  it.each([
    { name: 'engine clock behind the UI clock', engineOffset: -40 },
    { name: 'engine clock ahead of the UI clock', engineOffset: 1000 },
  ])('frames whose time moves to the engine clock when listening begins stay good: $name', ({ engineOffset }) => {
    const pipeline = new MirrorPipeline(oud);
    const uiMs = (i: number) => 40_000 + (i * 1000) / 30;
    const frameAt = (i: number, synced: boolean) => pipeline.frame(
      { ...playing(i, synced), t: uiMs(i) / 1000 + (synced ? engineOffset : 0) }, uiMs(i), () => 0.5);
    range(0, 30).forEach((i) => frameAt(i, false));
    pipeline.take(true, false, true, noResult);
    range(30, 60).forEach((i) => frameAt(i, true));
    expect(pipeline.takeSamples()).toMatchObject({ good: 30, total: 30 });
  });

  it('hands back notes only once, when recording stops', () => {
    const pipeline = new MirrorPipeline(oud);
    expect(pipeline.take(false, true, true, noResult)).toBeNull();
    expect(pipeline.take(true, false, true, noResult)).toBeNull();
    expect(pipeline.take(false, false, true, noResult)).not.toBeNull();
    expect(pipeline.take(false, false, true, noResult)).toBeNull();
  });
});
