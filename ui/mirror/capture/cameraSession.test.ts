import { describe, expect, it, vi } from 'vitest';
import { CameraSession, cameraFailureReason, type CameraStatus, type CameraStream, type CameraTrack, type Landmarker, type LandmarkerResult, type VisionPlatform } from './cameraSession';
import type { VisionFrame } from '../types';
import { ModelChoice, type HandModel } from './modelChoice';

function deferred<T>(): { promise: Promise<T>; resolve: (v: T) => void; reject: (e: unknown) => void } {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => { resolve = res; reject = rej; });
  return { promise, resolve, reject };
}

class FakeTrack implements CameraTrack {
  stopped = false;
  private listeners: (() => void)[] = [];
  constructor(private readonly teardown: string[]) {}
  stop(): void {
    this.stopped = true;
    this.teardown.push('track stopped');
  }
  onEnded(listener: () => void): void { this.listeners.push(listener); }
  end(): void { this.listeners.forEach((l) => l()); }
}

class FakeStream implements CameraStream {
  readonly track: FakeTrack;
  constructor(teardown: string[]) { this.track = new FakeTrack(teardown); }
  tracks(): CameraTrack[] { return [this.track]; }
  videoTracks(): CameraTrack[] { return [this.track]; }
}

const oneHand: LandmarkerResult = {
  landmarks: [Array.from({ length: 21 }, () => ({ x: 0.5, y: 0.5 }))],
  handedness: [[{ score: 0.9 }]],
};

class FakePlatform implements VisionPlatform {
  clock = 1000;
  isSupported = true;
  model: Promise<boolean> = Promise.resolve(true);
  camera: Promise<CameraStream> | null = null;
  landmarkerLoad: Promise<Landmarker> | null = null;
  result: LandmarkerResult = { landmarks: [] };
  detectError: Error | null = null;
  /** What was let go of, in order. */
  readonly teardown: string[] = [];
  readonly stream = new FakeStream(this.teardown);
  readonly detectTimes: number[] = [];
  landmarkerClosed = 0;
  cameraOpens = 0;
  released = 0;
  wake: ((captureAt: number | null) => void) | null = null;

  now = (): number => this.clock;
  supported = (): boolean => this.isSupported;
  modelPresent = (): Promise<boolean> => this.model;
  openCamera = (): Promise<CameraStream> => {
    this.cameraOpens++;
    return this.camera ?? Promise.resolve(this.stream);
  };
  createLandmarker = (model: HandModel): Promise<Landmarker> => this.landmarkerLoad ?? Promise.resolve(this.landmarker(model));
  landmarker(model: HandModel = 'lite'): Landmarker {
    return {
      model,
      detectForVideo: (_video, ts) => {
        this.detectTimes.push(ts);
        if (this.detectError) throw this.detectError;
        return this.result;
      },
      close: () => { this.landmarkerClosed++; },
    };
  }
  createVideo = () => ({
    element: {} as HTMLVideoElement,
    play: () => Promise.resolve(),
    nextFrame: (callback: (captureAt: number | null) => void) => { this.wake = callback; },
    release: () => {
      this.released++;
      this.teardown.push('video released');
    },
  });
  createLightMeter = () => ({ measure: () => 0.5 });

  /** The next video frame arrives `ms` after the previous one. */
  frame(ms: number, captureAt: number | null = null): void {
    this.clock += ms;
    const wake = this.wake;
    this.wake = null;
    wake?.(captureAt);
  }
}

function session(platform: FakePlatform, toAudioTime?: (ms: number) => number | null) {
  const frames: VisionFrame[] = [];
  const statuses: CameraStatus[] = [];
  const s = new CameraSession({ onFrame: (f) => frames.push(f), onStatus: (st) => statuses.push(st), toAudioTime }, platform);
  return { s, frames, statuses };
}

describe('CameraSession start', () => {
  it.each<{ name: string; setup: (p: FakePlatform) => void; statuses: CameraStatus[] }>([
    { name: 'runs', setup: () => {}, statuses: [{ state: 'starting' }, { state: 'running' }] },
    { name: 'unsupported platform, reported before starting', setup: (p) => { p.isSupported = false; }, statuses: [{ state: 'unavailable', reason: 'unsupported' }] },
    { name: 'model missing', setup: (p) => { p.model = Promise.resolve(false); }, statuses: [{ state: 'starting' }, { state: 'unavailable', reason: 'modelMissing' }] },
    { name: 'model check fails', setup: (p) => { p.model = Promise.reject(new TypeError('offline')); }, statuses: [{ state: 'starting' }, { state: 'unavailable', reason: 'modelMissing' }] },
    { name: 'camera refused', setup: (p) => { p.camera = Promise.reject(new DOMException('no', 'NotAllowedError')); }, statuses: [{ state: 'starting' }, { state: 'unavailable', reason: 'denied' }] },
    { name: 'no camera', setup: (p) => { p.camera = Promise.reject(new DOMException('none', 'NotFoundError')); }, statuses: [{ state: 'starting' }, { state: 'unavailable', reason: 'noDevice' }] },
    { name: 'landmarker fails to load', setup: (p) => { p.landmarkerLoad = Promise.reject(new Error('wasm')); }, statuses: [{ state: 'starting' }, { state: 'idle' }, { state: 'unavailable', reason: 'failed' }] },
  ])('$name', async ({ setup, statuses }) => {
    const platform = new FakePlatform();
    setup(platform);
    const { s, statuses: seen } = session(platform);
    const final = await s.start();
    expect(seen).toEqual(statuses);
    expect(final).toEqual(statuses[statuses.length - 1]);
    if (final.state !== 'running') {
      expect(s.element).toBeNull();
      expect(s.sampleLuminance()).toBeNull();
    }
  });

  it('releases the stream when the landmarker fails to load', async () => {
    const platform = new FakePlatform();
    platform.landmarkerLoad = Promise.reject(new Error('wasm'));
    await session(platform).s.start();
    expect(platform.stream.track.stopped).toBe(true);
  });

  it.each([
    { error: new DOMException('', 'NotAllowedError'), reason: 'denied' },
    { error: new DOMException('', 'SecurityError'), reason: 'denied' },
    { error: new DOMException('', 'NotFoundError'), reason: 'noDevice' },
    { error: Object.assign(new Error('format'), { name: 'OverconstrainedError' }), reason: 'noDevice' },
    { error: new DOMException('', 'NotReadableError'), reason: 'failed' },
    { error: 'a bare text', reason: 'failed' },
    { error: null, reason: 'failed' },
  ])('sorts $error.name as $reason', ({ error, reason }) => {
    expect(cameraFailureReason(error)).toBe(reason);
  });

  it('returns running without opening a second camera when started again', async () => {
    const platform = new FakePlatform();
    const { s } = session(platform);
    await s.start();
    expect(await s.start()).toEqual({ state: 'running' });
    expect(platform.cameraOpens).toBe(1);
  });

  it.each([
    { name: 'during the model check', waitOn: 'model' },
    { name: 'during the camera permission', waitOn: 'camera' },
    { name: 'during the landmarker load', waitOn: 'landmarker' },
  ])('abandons a start when stopped $name and releases what it acquired', async ({ waitOn }) => {
    const platform = new FakePlatform();
    const model = deferred<boolean>();
    const camera = deferred<CameraStream>();
    const landmarker = deferred<Landmarker>();
    if (waitOn === 'model') platform.model = model.promise;
    if (waitOn === 'camera') platform.camera = camera.promise;
    if (waitOn === 'landmarker') platform.landmarkerLoad = landmarker.promise;
    const { s, statuses } = session(platform);
    const starting = s.start();
    // Let the start run up to the wait that has not been answered.
    await new Promise((resolve) => setTimeout(resolve, 0));
    s.stop();
    model.resolve(true);
    camera.resolve(platform.stream);
    landmarker.resolve(platform.landmarker());
    expect(await starting).toEqual({ state: 'idle' });
    expect(statuses).toEqual([{ state: 'starting' }, { state: 'idle' }]);
    expect(platform.stream.track.stopped).toBe(waitOn !== 'model');
    expect(platform.landmarkerClosed).toBe(waitOn === 'landmarker' ? 1 : 0);
    expect(platform.wake).toBeNull();
  });
});

describe('CameraSession while running', () => {
  it('reports noDevice and releases everything when the camera goes away', async () => {
    const platform = new FakePlatform();
    const { s, statuses } = session(platform);
    await s.start();
    platform.stream.track.end();
    expect(statuses[statuses.length - 1]).toEqual({ state: 'unavailable', reason: 'noDevice' });
    expect(platform.stream.track.stopped).toBe(true);
    expect(platform.landmarkerClosed).toBe(1);
    expect(platform.released).toBe(1);
    expect(s.element).toBeNull();
  });

  it.each([
    { name: 'switched off', end: (s: CameraSession) => s.stop() },
    { name: 'the camera went away', end: (_s: CameraSession, p: FakePlatform) => p.stream.track.end() },
  ])('lets the video go before the camera\'s tracks when $name', async ({ end }) => {
    const platform = new FakePlatform();
    const { s } = session(platform);
    await s.start();
    end(s, platform);
    expect(platform.teardown).toEqual(['video released', 'track stopped']);
  });

  it('stops at once, reports idle and processes no later frame', async () => {
    const platform = new FakePlatform();
    const { s, frames, statuses } = session(platform);
    await s.start();
    s.stop();
    platform.frame(40);
    expect(frames).toHaveLength(1);
    expect(statuses[statuses.length - 1]).toEqual({ state: 'idle' });
    expect(platform.landmarkerClosed).toBe(1);
  });

  it.each([
    // Gaps after the first frame (ms) → frames processed and the fps each carries.
    { name: 'first frame 0, then the instantaneous rate, then smoothed', gaps: [40, 50], fps: [0, 25, 0.9 * 25 + 0.1 * 20] },
    { name: 'a frame sooner than 32.3 ms is skipped, not queued', gaps: [20, 20], fps: [0, 25] },
    { name: 'a frame 32.4 ms later is processed', gaps: [32.4], fps: [0, 1000 / 32.4] },
    { name: 'a frame 32.3 ms later is skipped', gaps: [32.3], fps: [0] },
  ])('$name', async ({ gaps, fps }) => {
    const platform = new FakePlatform();
    const { s, frames } = session(platform);
    await s.start();
    for (const gap of gaps) platform.frame(gap);
    expect(frames.map((f) => f.fps)).toEqual(fps.map((v) => expect.closeTo(v, 9)));
    expect(platform.detectTimes).toHaveLength(fps.length);
  });

  it.each([
    { name: 'unsynced, stamped when processed', toAudio: undefined, captureAt: null, t: 1.04, synced: false },
    { name: 'unsynced, stamped with the capture time', toAudio: undefined, captureAt: 1035, t: 1.035, synced: false },
    { name: 'synced with the capture time', toAudio: (ms: number) => ms / 1000 + 100, captureAt: 1035, t: 101.035, synced: true },
    { name: 'clock alignment lost', toAudio: () => null, captureAt: 1035, t: 1.035, synced: false },
  ])('frame time: $name', async ({ toAudio, captureAt, t, synced }) => {
    const platform = new FakePlatform();
    platform.clock = 1000;
    const { s, frames } = session(platform, toAudio);
    await s.start();
    platform.frame(40, captureAt);
    expect(frames[1].t).toBeCloseTo(t, 9);
    expect(frames[1].synced).toBe(synced);
  });

  it('delivers hands with their handedness score, 1 when none is reported, and empty frames', async () => {
    const platform = new FakePlatform();
    const { s, frames } = session(platform);
    await s.start();
    platform.result = oneHand;
    platform.frame(40);
    platform.result = { landmarks: oneHand.landmarks };
    platform.frame(40);
    expect(frames.map((f) => f.hands.map((h) => h.score))).toEqual([[], [0.9], [1]]);
  });

  it('loses only the frame whose detection throws', async () => {
    const platform = new FakePlatform();
    const { s, frames } = session(platform);
    await s.start();
    platform.detectError = new Error('gl');
    platform.frame(40);
    platform.detectError = null;
    platform.frame(40);
    expect(frames).toHaveLength(2);
    expect(platform.detectTimes).toHaveLength(3);
  });

  it('keeps looping when the frame handler throws', async () => {
    const platform = new FakePlatform();
    const onFrame = vi.fn(() => { throw new Error('panel'); });
    const s = new CameraSession({ onFrame }, platform);
    await s.start();
    platform.frame(40);
    expect(onFrame).toHaveBeenCalledTimes(2);
    expect(platform.wake).not.toBeNull();
  });
});

describe('CameraSession changing the landmark model', () => {
  const twoHands: LandmarkerResult = { landmarks: [oneHand.landmarks[0], oneHand.landmarks[0]] };

  /** A running session on `start` whose detections each cost `costMs` of the platform's clock. */
  async function costing(start: HandModel, costMs: number) {
    const platform = new FakePlatform();
    platform.result = twoHands;
    const created: HandModel[] = [];
    const load = platform.createLandmarker;
    platform.createLandmarker = (model) => {
      created.push(model);
      const landmarker = platform.landmarker(model);
      return load(model).then(() => ({
        ...landmarker,
        detectForVideo: (video: HTMLVideoElement, ts: number) => {
          platform.clock += costMs;
          return landmarker.detectForVideo(video, ts);
        },
      }));
    };
    const choice = new ModelChoice(start);
    const s = new CameraSession({ onFrame: () => {}, choice }, platform);
    await s.start();
    for (let i = 0; i < 40; i++) platform.frame(40);
    await Promise.resolve();
    return { platform, created, choice, s };
  }

  it.each([
    { name: 'a cheap lite model makes way for the full one', start: 'lite', cost: 10, created: ['lite', 'full'], now: 'full', closed: 1 },
    { name: 'a lite model near the budget stays', start: 'lite', cost: 25, created: ['lite'], now: 'lite', closed: 0 },
    { name: 'a full model over its budget makes way for the lite one', start: 'full', cost: 60, created: ['full', 'lite'], now: 'lite', closed: 1 },
    { name: 'a full model within its budget stays', start: 'full', cost: 30, created: ['full'], now: 'full', closed: 0 },
  ] as const)('$name', async ({ start, cost, created, now, closed }) => {
    const run = await costing(start, cost);
    expect(run.created).toEqual(created);
    expect(run.choice.current).toBe(now);
    expect(run.platform.landmarkerClosed).toBe(closed);
  });

  it('discards a model that loads after the session stopped', async () => {
    const platform = new FakePlatform();
    platform.result = twoHands;
    const choice = new ModelChoice('lite');
    const s = new CameraSession({ onFrame: () => {}, choice }, platform);
    await s.start();
    const late = deferred<Landmarker>();
    platform.landmarkerLoad = late.promise;
    for (let i = 0; i < 40; i++) platform.frame(40);
    s.stop();
    late.resolve(platform.landmarker('full'));
    await late.promise;
    await Promise.resolve();
    expect(choice.current).toBe('lite');
    expect(platform.landmarkerClosed).toBe(2);
  });
});

describe('ModelChoice', () => {
  const feed = (choice: ModelChoice, costs: readonly number[]) => costs.map((ms) => choice.record(ms)).filter((m) => m !== null);

  it.each([
    { name: 'warm-up detections are not judged', start: 'lite', costs: [...Array(5).fill(1000), ...Array(30).fill(10)], asks: ['full'] },
    { name: 'judged only on a whole window', start: 'lite', costs: Array(34).fill(10), asks: [] },
    { name: 'the median decides, not the slowest', start: 'full', costs: [...Array(5).fill(0), ...Array(14).fill(200), ...Array(16).fill(35)], asks: [] },
    { name: 'exactly at the upgrade mark moves up', start: 'lite', costs: Array(35).fill(15), asks: ['full'] },
    { name: 'exactly at the budget stays', start: 'full', costs: Array(35).fill(40), asks: [] },
  ] as const)('$name', ({ start, costs, asks }) => {
    expect(feed(new ModelChoice(start), costs)).toEqual(asks);
  });

  it('never asks for the full model again once it was too slow or failed to load', () => {
    const tooSlow = new ModelChoice('full');
    expect(feed(tooSlow, Array(35).fill(70))).toEqual(['lite']);
    tooSlow.changed('lite');
    expect(feed(tooSlow, Array(100).fill(5))).toEqual([]);
    const failed = new ModelChoice('lite');
    expect(feed(failed, Array(35).fill(5))).toEqual(['full']);
    failed.refused('full');
    expect(feed(failed, Array(100).fill(5))).toEqual([]);
  });

  it('holds its model when not adaptive', () => {
    expect(feed(new ModelChoice('full', false), Array(100).fill(500))).toEqual([]);
  });
});
