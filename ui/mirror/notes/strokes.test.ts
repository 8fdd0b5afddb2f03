import { describe, expect, it } from 'vitest';
import { drift } from './drift';
import { findStrokes } from './strokes';
import { PALM, frettingAt, peakAt, pickTake } from './takeFixtures';
import type { FrettingSample } from '../types';

describe('strokes of the pick point', () => {
  it.each([
    { name: 'three clear strokes', picks: pickTake(0, 2, [peakAt(10), peakAt(25), peakAt(40)]), palm: PALM, peaks: [peakAt(10), peakAt(25), peakAt(40)] },
    { name: 'a resting hand', picks: pickTake(0, 2, []), palm: PALM, peaks: [] },
    { name: 'no palm width to measure by', picks: pickTake(0, 2, [peakAt(10)]), palm: 0, peaks: [] },
    { name: 'four samples', picks: pickTake(0, 4 / 30, [peakAt(1)]), palm: PALM, peaks: [] },
    // Still moving fast at the segment's last interval: the stroke was cut off, not finished.
    { name: 'a stroke running into the end of its segment', picks: pickTake(0, peakAt(20) + 0.02, [peakAt(10), peakAt(20)]), palm: PALM, peaks: [peakAt(10)] },
    // Both move the same way, so the first stroke's extent runs through the second.
    { name: 'two peaks 0.1 s apart: only the first', picks: pickTake(0, 2, [peakAt(10), peakAt(13)], true), palm: PALM, peaks: [peakAt(10)], travel: 1.6 },
    {
      name: 'a gap of more than 0.2 s splits the samples, and each part finds its own stroke',
      picks: [...pickTake(0, 1, [peakAt(10)]), ...pickTake(1.3, 2.3, [peakAt(50)]).map((s) => ({ ...s, point: { ...s.point, x: s.point.x + 0.08 } }))],
      palm: PALM, peaks: [peakAt(10), peakAt(50)],
    },
  ])('$name', ({ picks, palm, peaks, travel }) => {
    const strokes = findStrokes(picks, palm);
    expect(strokes.map((s) => s.peakT)).toEqual(peaks.map((t) => expect.closeTo(t, 9)));
    for (const s of strokes) {
      expect(s.netPalms).toBeCloseTo(travel ?? 0.8, 1);
      expect(s.startT).toBeLessThan(s.peakT);
      expect(s.endT).toBeGreaterThan(s.peakT);
    }
  });

  it('does not count a fast jiggle that leaves the pick where it was', () => {
    const picks = pickTake(0, 2, []).map((s, i) => (i === 10 ? { ...s, point: { x: s.point.x + 0.03, y: 0.5 } } : s));
    expect(findStrokes(picks, PALM)).toEqual([]);
  });
});

const at = (xs: number[], width = PALM): FrettingSample[] => xs.map((x, i) => ({ ...frettingAt(i / 30, x), palmWidth: width }));

describe('drift of the fretting hand', () => {
  it.each([
    { name: '5 samples: nothing', samples: at([0, 0, 0, 0.05, 0.05]), neck: { x: 1, y: 0 }, palms: 0, notable: false, known: false },
    { name: '6 samples moving half a palm toward the bridge', samples: at([0, 0, 0, 0.05, 0.05, 0.05]), neck: { x: 1, y: 0 }, palms: 0.5, notable: true, known: true },
    { name: 'the same move against the neck axis', samples: at([0, 0, 0, 0.05, 0.05, 0.05]), neck: { x: -1, y: 0 }, palms: -0.5, notable: true, known: true },
    { name: 'across the neck counts nothing', samples: at([0, 0, 0, 0.05, 0.05, 0.05]), neck: { x: 0, y: 1 }, palms: 0, notable: false, known: true },
    { name: 'a principal axis gives a size but no direction', samples: at([0, 0, 0, 0.05, 0.05, 0.05]), neck: null, palms: 0.5, notable: true, known: false },
    { name: 'a still hand has no principal axis', samples: at([0.3, 0.3, 0.3, 0.3, 0.3, 0.3]), neck: null, palms: 0, notable: false, known: false },
    { name: 'zero palm widths', samples: at([0, 0, 0, 0.05, 0.05, 0.05], 0), neck: { x: 1, y: 0 }, palms: 0, notable: false, known: false },
    { name: 'a single stray middle sample does not move the ends', samples: at([0, 0.2, 0, 0, 0, 0]), neck: { x: 1, y: 0 }, palms: 0, notable: false, known: true },
  ])('$name', ({ samples, neck, palms, notable, known }) => {
    const result = drift(samples, neck);
    expect(Math.abs(result.driftPalms)).toBeCloseTo(Math.abs(palms), 9);
    if (palms !== 0 && neck) expect(Math.sign(result.driftPalms)).toBe(Math.sign(palms));
    expect(result).toMatchObject({ notable, directionKnown: known, samples: samples.length });
  });
});
