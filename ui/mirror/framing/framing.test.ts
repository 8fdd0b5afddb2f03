import { describe, expect, it } from 'vitest';
import { FramingMonitor, firstFailing, framingLine, setupChecklist, verdictOf, type FramingQuality } from './framing';

/** Pushes `n` frames 1/30 s apart with the given hand scale and light. */
function filled(n: number, options: { found?: (i: number) => boolean; scale?: number; light?: number | null; dt?: number } = {}): FramingMonitor {
  const monitor = new FramingMonitor();
  const { found = () => true, scale = 0.2, light = null, dt = 1 / 30 } = options;
  for (let i = 0; i < n; i++) monitor.push(i * dt, found(i), scale, light);
  return monitor;
}

const good: FramingQuality = { detectionRate: 1, handScale: 0.2, luminance: 0.5, fps: 30 };

describe('FramingMonitor', () => {
  it.each([
    { frames: 0, warm: false },
    { frames: 19, warm: false },
    { frames: 20, warm: true },
    { frames: 60, warm: true },
  ])('$frames frames: warm $warm', ({ frames, warm }) => {
    expect(filled(frames).warm).toBe(warm);
  });

  it.each([
    { name: 'empty', monitor: () => new FramingMonitor(), quality: { detectionRate: 0, handScale: 0, luminance: 1, fps: 0 } },
    { name: 'one frame has no rate', monitor: () => filled(1), quality: { detectionRate: 1, handScale: 0.2, luminance: 1, fps: 0 } },
    { name: '31 frames over one second', monitor: () => filled(31), quality: { detectionRate: 1, handScale: 0.2, luminance: 1, fps: 30 } },
    // Only the last 45 of 60 frames count: 15 of them (i >= 45) have no hand.
    { name: 'window of 45', monitor: () => filled(60, { found: (i) => i < 45 }), quality: { detectionRate: 30 / 45, handScale: 0.2, luminance: 1, fps: 30 } },
    { name: 'scales only from frames with a hand and a scale', monitor: () => {
      const m = new FramingMonitor();
      m.push(0, true, 0.1);
      m.push(0.1, false, 0.9);
      m.push(0.2, true, 0);
      m.push(0.3, true, 0.3);
      return m;
    }, quality: { detectionRate: 0.75, handScale: 0.2, luminance: 1, fps: 10 } },
    { name: 'light smoothed from 1', monitor: () => filled(2, { light: 0 }), quality: { detectionRate: 1, handScale: 0.2, luminance: 0.81, fps: 30 } },
    { name: 'same times have no rate', monitor: () => filled(5, { dt: 0 }), quality: { detectionRate: 1, handScale: 0.2, luminance: 1, fps: 0 } },
  ])('quality: $name', ({ monitor, quality }) => {
    const q = monitor().quality();
    expect(q.detectionRate).toBeCloseTo(quality.detectionRate, 9);
    expect(q.handScale).toBeCloseTo(quality.handScale, 9);
    expect(q.luminance).toBeCloseTo(quality.luminance, 9);
    expect(q.fps).toBeCloseTo(quality.fps, 6);
  });

  it.each([
    { measurements: 16, dark: false },
    { measurements: 17, dark: true },
  ])('with every light reading 0, $measurements measurements: dark $dark', ({ measurements, dark }) => {
    const monitor = new FramingMonitor();
    for (let i = 0; i < measurements; i++) monitor.push(i / 30, true, 0.2, 0);
    expect(monitor.verdict().issues.includes('tooDark')).toBe(dark);
  });

  it('keeps the light when a measurement is missing and forgets everything on reset', () => {
    const monitor = filled(3, { light: 0 });
    monitor.push(1, true, 0.2, null);
    monitor.push(1.1, true, 0.2);
    expect(monitor.quality().luminance).toBeCloseTo(0.729, 9);
    monitor.reset();
    expect(monitor.quality()).toEqual({ detectionRate: 0, handScale: 0, luminance: 1, fps: 0 });
    expect(monitor.warm).toBe(false);
  });
});

describe('framing verdict', () => {
  it.each<{ name: string; q: Partial<FramingQuality>; issues: string[]; primary: string | null }>([
    { name: 'all good', q: {}, issues: [], primary: null },
    { name: 'detection rate exactly 0.6 passes', q: { detectionRate: 0.6 }, issues: [], primary: null },
    { name: 'detection rate below 0.6', q: { detectionRate: 0.59 }, issues: ['noHand'], primary: 'noHand' },
    { name: 'hand scale exactly 0.06 passes', q: { handScale: 0.06 }, issues: [], primary: null },
    { name: 'hand scale exactly 0.45 passes', q: { handScale: 0.45 }, issues: [], primary: null },
    { name: 'hand scale 0 raises no size issue', q: { handScale: 0 }, issues: [], primary: null },
    { name: 'too far', q: { handScale: 0.059 }, issues: ['tooFar'], primary: 'tooFar' },
    { name: 'too close', q: { handScale: 0.451 }, issues: ['tooClose'], primary: 'tooClose' },
    { name: 'light exactly 0.18 passes', q: { luminance: 0.18 }, issues: [], primary: null },
    { name: 'fps exactly 15 passes', q: { fps: 15 }, issues: [], primary: null },
    { name: 'too slow', q: { fps: 14.9 }, issues: ['tooSlow'], primary: 'tooSlow' },
    { name: 'dark wins over close although found later', q: { handScale: 0.5, luminance: 0.1 }, issues: ['tooClose', 'tooDark'], primary: 'tooDark' },
    { name: 'everything wrong', q: { detectionRate: 0, handScale: 0.01, luminance: 0, fps: 1 }, issues: ['noHand', 'tooFar', 'tooDark', 'tooSlow'], primary: 'tooDark' },
    { name: 'slow before no hand', q: { detectionRate: 0.1, fps: 5 }, issues: ['noHand', 'tooSlow'], primary: 'tooSlow' },
  ])('$name', ({ q, issues, primary }) => {
    const verdict = verdictOf({ ...good, ...q });
    expect(verdict).toEqual({ ok: issues.length === 0, issues, primary });
  });

  it.each([
    { warm: false, q: { luminance: 0 }, line: { key: 'vision.framing.checking', good: true } },
    { warm: true, q: {}, line: { key: 'vision.framing.ok', good: true } },
    { warm: true, q: { luminance: 0 }, line: { key: 'vision.framing.tooDark', good: false } },
    { warm: true, q: { detectionRate: 0 }, line: { key: 'vision.framing.noHand', good: false } },
  ])('framing line warm $warm with $q', ({ warm, q, line }) => {
    expect(framingLine(warm, verdictOf({ ...good, ...q }))).toEqual(line);
  });
});

describe('setup checklist', () => {
  it.each<{ name: string; q: Partial<FramingQuality>; roles: boolean; hands: number; warm: boolean; names: boolean; ok: Record<string, boolean>; first: string | null }>([
    { name: 'not warm fails everything', q: {}, roles: true, hands: 2, warm: false, names: true, ok: { light: false, distance: false, bothHands: false, roles: false }, first: 'light' },
    { name: 'all good', q: {}, roles: true, hands: 2, warm: true, names: true, ok: { light: true, distance: true, bothHands: true, roles: true }, first: null },
    { name: 'no roles item without hand names', q: {}, roles: false, hands: 2, warm: true, names: false, ok: { light: true, distance: true, bothHands: true }, first: null },
    { name: 'roles unknown', q: {}, roles: false, hands: 2, warm: true, names: true, ok: { light: true, distance: true, bothHands: true, roles: false }, first: 'roles' },
    { name: 'a hand scale of 0 fails distance', q: { handScale: 0 }, roles: false, hands: 2, warm: true, names: true, ok: { light: true, distance: false, bothHands: true, roles: false }, first: 'distance' },
    { name: 'bounds pass', q: { handScale: 0.45, luminance: 0.18, detectionRate: 0.6 }, roles: true, hands: 2, warm: true, names: true, ok: { light: true, distance: true, bothHands: true, roles: true }, first: null },
    { name: 'one hand in the frame', q: {}, roles: true, hands: 1, warm: true, names: true, ok: { light: true, distance: true, bothHands: false, roles: true }, first: 'bothHands' },
    { name: 'two hands but rarely seen', q: { detectionRate: 0.5 }, roles: true, hands: 2, warm: true, names: true, ok: { light: true, distance: true, bothHands: false, roles: true }, first: 'bothHands' },
    { name: 'dark', q: { luminance: 0.17 }, roles: true, hands: 2, warm: true, names: true, ok: { light: false, distance: true, bothHands: true, roles: true }, first: 'light' },
  ])('$name', ({ q, roles, hands, warm, names, ok, first }) => {
    const items = setupChecklist({ ...good, ...q }, roles, hands, warm, names);
    expect(Object.fromEntries(items.map((item) => [item.id, item.ok]))).toEqual(ok);
    expect(items.map((item) => item.id)).toEqual(Object.keys(ok));
    expect(firstFailing(items)).toBe(first);
  });
});
