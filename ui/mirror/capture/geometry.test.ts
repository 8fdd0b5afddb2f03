import { describe, expect, it } from 'vitest';
import { handAxes, normalise, palmCentre, palmWidth, pickPoint, reachPoint } from './geometry';
import { hand, handWithout } from './testHands';
import type { HandDetection } from '../types';

const upright = hand({ x: 0.4, y: 0.6 }, 0.1);
// Index and pinky knuckles at the same place: the palm has no width.
const flat: HandDetection = { score: 1, landmarks: hand({ x: 0.5, y: 0.5 }, 0).landmarks };

describe('palm triangle quantities', () => {
  it.each([
    { name: 'a full hand', h: upright, centre: { x: 0.4, y: 0.6 }, width: 0.1 },
    { name: 'no wrist', h: handWithout(0), centre: null, width: 0 },
    { name: 'no index knuckle', h: handWithout(5), centre: null, width: 0 },
    { name: 'no pinky knuckle', h: handWithout(17), centre: null, width: 0 },
    { name: 'a missing middle knuckle does not matter', h: handWithout(9, { x: 0.2, y: 0.3 }), centre: { x: 0.2, y: 0.3 }, width: 0.1 },
  ])('$name', ({ h, centre, width }) => {
    const c = palmCentre(h);
    if (centre === null) expect(c).toBeNull();
    else {
      expect(c?.x).toBeCloseTo(centre.x, 12);
      expect(c?.y).toBeCloseTo(centre.y, 12);
    }
    expect(palmWidth(h)).toBeCloseTo(width, 12);
  });
});

describe('hand axes', () => {
  it('points along the hand toward the fingers and across the palm toward the index', () => {
    const axes = handAxes(upright)!;
    // Fingers point up the picture (toward smaller y); the index knuckle sits at larger x.
    expect(axes.axisX.x).toBeCloseTo(0, 12);
    expect(axes.axisX.y).toBeCloseTo(-1, 12);
    expect(axes.axisY.x).toBeCloseTo(1, 12);
    expect(axes.axisY.y).toBeCloseTo(0, 12);
    expect(axes.width).toBeCloseTo(0.1, 12);
    expect(axes.scale).toBeCloseTo(0.3, 12);
  });

  it.each([
    { name: 'incomplete triangle', h: handWithout(0) },
    { name: 'palm without width', h: flat },
  ])('is none for $name', ({ h }) => {
    expect(handAxes(h)).toBeNull();
    expect(pickPoint(h)).toBeNull();
  });

  it.each([
    { v: { x: 3, y: 4 }, out: { x: 0.6, y: 0.8 } },
    { v: { x: 1e-10, y: 0 }, out: { x: 0, y: 0 } },
  ])('normalises $v', ({ v, out }) => {
    const n = normalise(v);
    expect(n.x).toBeCloseTo(out.x, 12);
    expect(n.y).toBeCloseTo(out.y, 12);
  });

  it.each([
    { reach: 0, x: 0.4, y: 0.6 },
    { reach: 1, x: 0.4, y: 0.3 },
    { reach: -0.5, x: 0.4, y: 0.75 },
  ])('reach point $reach palm lengths from the centre', ({ reach, x, y }) => {
    const p = reachPoint(handAxes(upright)!, reach);
    expect(p.x).toBeCloseTo(x, 12);
    expect(p.y).toBeCloseTo(y, 12);
  });

  it('puts the pick point past the knuckles on the index side', () => {
    // Wrist (0.4, 0.8); 1.6 palm lengths of 0.3 up, 0.4 palm lengths toward the index.
    const p = pickPoint(upright)!;
    expect(p.x).toBeCloseTo(0.4 + 0.4 * 0.3, 12);
    expect(p.y).toBeCloseTo(0.8 - 1.6 * 0.3, 12);
  });
});
