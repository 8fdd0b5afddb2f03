import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { frameSize, logIdentifier, UsageLog, type UsageLogDeps } from './usageLog';

const settings = { refA4: 440, tuningId: 'arabic5', latencyMs: 12, mirror: false, metronomeBpm: 60 };

function setUp(frames = false) {
  const posts: Array<{ kind: string; id: string; payload: unknown }> = [];
  let now = 1000.4;
  const deps: UsageLogDeps = {
    post: (body) => posts.push(body),
    now: () => now,
    clock: () => new Date('2026-05-01T10:00:00Z'),
    random: () => 0.5,
    encode: () => ({ w: 480, h: 270, jpeg: 'AAAA' }),
    environment: () => ({ platform: 'Linux', userAgent: 'test', viewport: { w: 1200, h: 800, dpr: 1 } }),
  };
  const log = new UsageLog(frames, settings, deps);
  return { log, posts, advance: (ms: number) => { now += ms; } };
}

describe('UsageLog', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('posts the session before the first events, then events by the timer', () => {
    const { log, posts } = setUp();
    log.recordEvent('navigate', { route: 'tuner' });
    expect(posts).toEqual([]);
    vi.advanceTimersByTime(2000);
    expect(posts.map((p) => p.kind)).toEqual(['session', 'events']);
    expect(posts[0]).toEqual({
      kind: 'session', id: 'i'.repeat(24),
      payload: { startedAt: '2026-05-01T10:00:00.000Z', frames: false, app: 'ludara', platform: 'Linux', userAgent: 'test', viewport: { w: 1200, h: 800, dpr: 1 }, settings },
    });
    expect(posts[1].payload).toEqual([{ t: 1000, kind: 'navigate', route: 'tuner' }]);
    vi.advanceTimersByTime(4000);
    expect(posts).toHaveLength(2);
    log.stop();
  });

  it('flushes early above 200 events, before a take and on stop', () => {
    const { log, posts } = setUp();
    for (let i = 0; i < 201; i++) log.recordEvent('e');
    expect(posts.map((p) => p.kind)).toEqual(['session', 'events']);
    log.recordEvent('late');
    log.recordTake({ score: 80 });
    expect(posts.map((p) => p.kind)).toEqual(['session', 'events', 'events', 'take']);
    log.recordEvent('last');
    log.stop();
    vi.advanceTimersByTime(10_000);
    expect(posts.map((p) => p.kind)).toEqual(['session', 'events', 'events', 'take', 'events']);
  });

  it('records frames only when asked, at most every 500 ms', () => {
    const off = setUp(false);
    off.log.recordFrame({} as ImageBitmap);
    expect(off.posts).toEqual([]);
    const on = setUp(true);
    on.log.recordFrame({} as ImageBitmap, { hands: 2 });
    on.advance(300);
    on.log.recordFrame({} as ImageBitmap);
    on.advance(250);
    on.log.recordFrame({} as ImageBitmap);
    expect(on.posts.map((p) => p.kind)).toEqual(['session', 'frame', 'frame']);
    expect(on.posts[1].payload).toEqual({ t: 1000, w: 480, h: 270, jpeg: 'AAAA', hands: 2 });
  });
});

describe('helpers', () => {
  it('makes 24 base-36 characters and scales frames down only', () => {
    const values = [0, 0.99, 0.5];
    let i = 0;
    expect(logIdentifier(() => values[i++ % 3])).toMatch(/^0zi(0zi){7}$/);
    expect(frameSize(1280, 720)).toEqual({ w: 480, h: 270 });
    expect(frameSize(320, 240)).toEqual({ w: 320, h: 240 });
  });
});
